#include "player/handlers/Keyboard.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

#include "platform/keyboard/VirtualKeys.h"
#include "player/handlers/MidiInput.h"
#include "player/handlers/SoundControls.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

// 0 for the left Shift key, 1 for the right one, -1 for any other key.
int ShiftKeyOf(int16_t keyCode) {
    if (keyCode == keyboard::vk::kLeftShift) return 0;
    if (keyCode == keyboard::vk::kRightShift) return 1;
    return -1;
}

}  // namespace

Keyboard::Keyboard(PlayerState& state, PL& pl, NoteEngine& engine, SoundControls& controls)
    : state_(state), pl_(pl), engine_(engine), controls_(controls) {}

Keyboard::~Keyboard() = default;

void Keyboard::Connect() {
    input_.SetDetectableAutoRepeat(keyboard::EnableDetectableAutoRepeat());
    if (pl_.Picture1) {
        connect(pl_.Picture1, &forms::PictureBox::KeyDown, this, [this](QKeyEvent* event) {
            if (auto key = input_.Down(*event)) Picture1_KeyDown(key->keyCode, key->shift);
        });
        connect(pl_.Picture1, &forms::PictureBox::KeyUp, this, [this](QKeyEvent* event) {
            if (auto key = input_.Up(*event)) Picture1_KeyUp(key->keyCode, key->shift);
        });
    }
    pl_.installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { KeepFocusOnPicture1(now); });
}

bool Keyboard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &pl_ && event->type() == QEvent::WindowDeactivate) ReleaseHeldKeys();
    return QObject::eventFilter(watched, event);
}

void Keyboard::KeepFocusOnPicture1(QWidget* now) {
    if (!now || !pl_.Picture1 || now == pl_.Picture1) return;
    if (now->window() == &pl_ && pl_.isAncestorOf(now)) pl_.Picture1->SetFocus();
}

void Keyboard::Picture1_KeyDown(int16_t keyCode, int16_t) {
    if (keyCode == keyboard::vk::kSpace) controls_.SwitchLayout();
    if (keyCode == keyboard::vk::kEscape) controls_.Panic();
    if (const int shift = ShiftKeyOf(keyCode); shift >= 0) {
        shiftHeld_[shift] = true;
        SendSustainPedal(engine_, true);
    }
    // Space may just have switched the layout.
    if (state_.ModeII)
        SendKeyDownII(keyCode);
    else
        SendKeyDownI(keyCode);
}

void Keyboard::Picture1_KeyUp(int16_t keyCode, int16_t) {
    // The pedal stays down while either Shift key is.
    if (const int shift = ShiftKeyOf(keyCode); shift >= 0) {
        shiftHeld_[shift] = false;
        if (!shiftHeld_[0] && !shiftHeld_[1]) SendSustainPedal(engine_, false);
    }
    if (state_.ModeII)
        SendKeyUpII(keyCode);
    else
        SendKeyUpI(keyCode);
}

void Keyboard::SendKeyDownI(int16_t keyCode) {
    KeyDown(kModeI, state_.KeyHeld.data(), keyCode);
}
void Keyboard::SendKeyUpI(int16_t keyCode) {
    KeyUp(kModeI, state_.KeyHeld.data(), keyCode);
}
void Keyboard::SendKeyDownII(int16_t keyCode) {
    KeyDown(kModeII, state_.KeyHeldII.data(), keyCode);
}
void Keyboard::SendKeyUpII(int16_t keyCode) {
    KeyUp(kModeII, state_.KeyHeldII.data(), keyCode);
}

void Keyboard::KeyDown(const KeyLayout& layout, bool* held, int16_t keyCode) {
    if (const auto index = NoteIndexOf(layout, keyCode)) {
        // A repeat of a held key does nothing.
        if (held[*index]) return;
        ShowIndicator(*index, true);
        held[*index] = true;
        SendNoteOn(engine_, *index, keyCode);
        return;
    }
    if (const ControlKey* key = ControlKeyOf(layout, keyCode)) RunControlKey(*key);
}

void Keyboard::KeyUp(const KeyLayout& layout, bool* held, int16_t keyCode) {
    const auto index = NoteIndexOf(layout, keyCode);
    if (!index) {
        // A note key of the other layout, held across a switch: its notes stop all the same.
        // Its flag and indicator stay with the layout that set them.
        if (state_.NotesSentByKey.contains(keyCode)) SendNoteOff(engine_, -1, keyCode);
        return;
    }
    ShowIndicator(*index, false);
    held[*index] = false;
    SendNoteOff(engine_, *index, keyCode);
}

void Keyboard::RunControlKey(const ControlKey& key) {
    switch (key.action) {
        case ControlAction::PreviousInstrument:
            controls_.PreviousInstrument();
            break;
        case ControlAction::NextInstrument:
            controls_.NextInstrument();
            break;
        case ControlAction::PreviousChord:
            controls_.PreviousChordType();
            break;
        case ControlAction::NextChord:
            controls_.NextChordType();
            break;
        case ControlAction::PitchUp:
            controls_.PitchUp();
            break;
        case ControlAction::PitchDown:
            controls_.PitchDown();
            break;
        case ControlAction::Octave:
            controls_.SelectOctave(key.octaveIndex);
            break;
    }
}

void Keyboard::ShowIndicator(int16_t index, bool lit) {
    // A key the mouse or the MIDI input holds on the on-screen keyboard keeps its light.
    if (!lit && (state_.MouseKey == index || InputHolds(state_, index))) return;
    if (forms::Shape* indicator = pl_.SD(index)) indicator->setVisible(lit);
}

void Keyboard::ReleaseHeldKeys() {
    shiftHeld_ = {false, false};
    SendSustainPedal(engine_, false);
    struct Layout {
        const KeyLayout& keys;
        bool* held;
        int count;
        void (Keyboard::*up)(int16_t);
    };
    const Layout layouts[] = {
        {kModeI, state_.KeyHeld.data(), kModeIKeyCount, &Keyboard::SendKeyUpI},
        {kModeII, state_.KeyHeldII.data(), kModeIIKeyCount, &Keyboard::SendKeyUpII},
    };
    for (const Layout& layout : layouts)
        for (int16_t index = 0; index < layout.count; ++index)
            if (layout.held[index])
                if (const auto code = KeyCodeOf(layout.keys, index)) (this->*layout.up)(*code);
}

void Keyboard::SetKeyMapping(KeyMapping mapping) {
    if (mapping == input_.Mapping()) return;
    ReleaseHeldKeys();
    input_.SetMapping(mapping);
    if (mappingChanged_) mappingChanged_();
}

}  // namespace vornic
