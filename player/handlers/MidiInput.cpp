#include "player/handlers/MidiInput.h"

#include "platform/logging/Log.h"
#include "player/handlers/MouseKeys.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

constexpr uint32_t kNoteOff = 0x80, kNoteOn = 0x90;

// The on-screen key that plays `note` with the octave in use; -1 when none does.
int KeyIndexOf(const PlayerState& state, int note) {
    const int index = note - BaseNote(state, 0);
    return index >= 0 && index < static_cast<int>(state.InputKeys.size()) ? index : -1;
}

}  // namespace

bool InputHolds(const PlayerState& state, int index) {
    return index >= 0 && index < static_cast<int>(state.InputKeys.size()) &&
           state.InputKeys[index] > 0;
}

MidiInput::MidiInput(PlayerState& state, PL& pl, midi::MidiSystem& midi, NoteEngine& engine)
    : state_(state), pl_(pl), midi_(midi), engine_(engine) {
    lit_.fill(-1);
}

MidiInput::~MidiInput() {
    Close();
}

std::vector<std::string> MidiInput::Names() {
    return midi_.InputNames();
}

std::vector<std::string> MidiInput::Unavailable() {
    return midi_.Unavailable();
}

void MidiInput::Refresh() {
    midi_.Refresh();
}

bool MidiInput::Select(const std::string& name) {
    const std::string wanted = name == kNone ? std::string() : name;
    if (wanted == current_) return true;
    ReleaseAll();
    Close();
    if (wanted.empty()) return true;
    auto device = midi_.MakeInput(wanted);
    if (!device) {
        qCWarning(lcMidi, "there is no MIDI input \"%s\"", wanted.c_str());
        return false;
    }
    device->SetReceiver([this](uint32_t word) { Receive(word); });
    device->SetLossHandler([this](midi::MidiInDevice::Loss loss) { Lost(loss); });
    if (!device->Open()) {
        qCWarning(lcMidi, "the MIDI input \"%s\" did not open", wanted.c_str());
        device->SetReceiver(nullptr);
        device->SetLossHandler(nullptr);
        return false;
    }
    qCInfo(lcMidi, "listening to the MIDI input \"%s\"", wanted.c_str());
    device_ = std::move(device);
    current_ = wanted;
    return true;
}

void MidiInput::Close() {
    if (!device_) return;
    device_->SetReceiver(nullptr);
    device_->SetLossHandler(nullptr);
    device_->Close();
    device_.reset();
    current_.clear();
}

void MidiInput::Receive(uint32_t word) {
    const uint32_t status = word & 0xFF, kind = status & 0xF0;
    const int data1 = (word >> 8) & 0x7F, data2 = (word >> 16) & 0x7F;
    if (kind == kNoteOn && data2 > 0) return NoteOn(data1, data2);
    if (kind == kNoteOn || kind == kNoteOff) return NoteOff(data1);
    // Everything else goes through as it came; the output puts it on the chosen channel.
    if (status >= 0xA0 && status < 0xF0) engine_.out.Send(word & 0xFFFFF0);
}

void MidiInput::NoteOn(int note, int velocity) {
    // A second note on before the first one's note off strikes again; one note off ends both.
    if (!held_[note]) {
        held_[note] = true;
        const int index = KeyIndexOf(state_, note);
        lit_[note] = index;
        if (index >= 0) {
            ++state_.InputKeys[index];
            if (forms::Shape* indicator = pl_.SD(index)) indicator->show();
        }
    }
    SendChordOn(engine_, note, static_cast<uint8_t>(velocity), KeyCodeOf(note));
}

void MidiInput::NoteOff(int note) {
    if (!held_[note]) return;
    held_[note] = false;
    if (const int index = lit_[note]; index >= 0) {
        lit_[note] = -1;
        // A key that the computer keyboard or the mouse also holds keeps its light.
        if (--state_.InputKeys[index] == 0 && !KeyboardHolds(state_, index) &&
            state_.MouseKey != index)
            if (forms::Shape* indicator = pl_.SD(index)) indicator->hide();
    }
    SendNoteOff(engine_, -1, KeyCodeOf(note));
}

void MidiInput::ReleaseAll() {
    for (int note = 0; note < static_cast<int>(held_.size()); ++note)
        if (held_[note]) NoteOff(note);
}

void MidiInput::Lost(midi::MidiInDevice::Loss loss) {
    // What was played through it will get no note off.
    ReleaseAll();
    if (loss == midi::MidiInDevice::Loss::Disconnected || !device_) return;
    qCInfo(lcMidi, "the MIDI input \"%s\" is gone", current_.c_str());
    // Closed once the device has finished telling: it is inside one of its own calls now.
    auto gone = std::move(device_);
    current_.clear();
    gone->SetReceiver(nullptr);
    gone->SetLossHandler(nullptr);
    QMetaObject::invokeMethod(
        this, [gone] { gone->Close(); }, Qt::QueuedConnection);
}

}  // namespace vornic
