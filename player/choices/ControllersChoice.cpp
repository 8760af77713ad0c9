/*
 * Turns slider moves into control change messages and remembers each knob's last value in values_.
 * The dialog reports a move to Set, which stores and sends it; AfterProgramChange sends the stored
 * values again. Restore only refills values_, so restored knobs reach the output at the next
 * AfterProgramChange.
 */
#include "player/choices/ControllersChoice.h"

#include <algorithm>

#include "platform/forms/Menu.h"
#include "player/engine/MidiMessages.h"
#include "player/window/Mnu.h"
#include "player/window/PL.h"

namespace vornic {

ControllersChoice::~ControllersChoice() {
    // The dialog may already have gone with its parent; the QPointer is then null and the delete
    // does nothing.
    delete dialog_.data();
}

void ControllersChoice::Connect(Mnu& mnu) {
    connect(mnu.controllersItem, &forms::MenuItem::Click, this, [this] { Open(); });
}

void ControllersChoice::Open() {
    if (!dialog_) {
        std::vector<QString> names;
        for (const ControllerKnob& knob : kControllerKnobs)
            names.push_back(
                QString::fromUtf8(knob.name.data(), static_cast<qsizetype>(knob.name.size())));
        dialog_ = new ControllersDialog(&p_.pl, names);
        dialog_->onMoved = [this](int index, int value) { Set(index, value); };
    }
    // A knob never set stands where the devices start it.
    for (size_t i = 0; i < kControllerKnobs.size(); ++i)
        dialog_->Show(static_cast<int>(i), values_[i].value_or(kControllerKnobs[i].byDefault));
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void ControllersChoice::Set(int index, int value) {
    if (index < 0 || index >= static_cast<int>(kControllerKnobs.size())) return;
    // Data bytes have seven bits, so a value of 200 is stored and sent as 127.
    const auto v = static_cast<uint8_t>(std::clamp(value, 0, 127));
    values_[static_cast<size_t>(index)] = v;
    p_.out.Send(ControlChangeMessage(kControllerKnobs[static_cast<size_t>(index)].controller, v));
    // A slider's own move already shows v; a call from elsewhere, or a clamped value, must still
    // move it.
    if (dialog_ && dialog_->Value(index) != v) dialog_->Show(index, v);
}

std::optional<uint8_t> ControllersChoice::Value(int index) const {
    if (index < 0 || index >= static_cast<int>(kControllerKnobs.size())) return std::nullopt;
    return values_[static_cast<size_t>(index)];
}

void ControllersChoice::AfterProgramChange() {
    for (size_t i = 0; i < kControllerKnobs.size(); ++i)
        if (values_[i])
            p_.out.Send(ControlChangeMessage(kControllerKnobs[i].controller, *values_[i]));
}

void ControllersChoice::Restore() {
    values_ = p_.kept.Sounds().controllers;
}

void ControllersChoice::Save() {
    SoundOptions options;
    options.controllers = values_;
    p_.kept.SetSounds(options);
}

}  // namespace vornic
