#pragma once
// A MIDI keyboard (or any MIDI source) played through the chord engine. The input chosen in the
// MIDI Input list plays like the computer keyboard, but by note instead of by key:
// - a note on plays like a key press of that very note: the panel's chord type and
//   transposition apply, on the chosen channel, with the note's own velocity; the octave
//   buttons do not move it (the keyboard's note is the note);
// - its note off releases exactly the notes that its note on sent, after the panel's release
//   delay, whatever the chord type or transposition is by then;
// - a note within the on-screen keyboard's range lights its key while it is held;
// - every other channel message (sustain, pitch bend, modulation, pressure, program change...)
//   goes through unchanged, on the chosen channel; system messages never come in.
// The engine knows each incoming note by a key code of its own, so its notes share the holding
// of notes with the computer keys and the mouse.
//
// Whatever makes the input's note offs unreachable (panic, a change of output, of channel or of
// input, a connection to the input removed, the input gone) releases every note it holds.

#include <QObject>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/midi/MidiSystem.h"
#include "platform/midi/device/MidiInDevice.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"

namespace vornic {

class PL;

class MidiInput : public QObject {
  public:
    // The choice of no input, as the list and the stored choice name it.
    static constexpr std::string_view kNone = "None";

    MidiInput(PlayerState& state, PL& pl, midi::MidiSystem& midi, NoteEngine& engine);
    ~MidiInput() override;

    // The inputs there are now, by name (None is not one of them).
    std::vector<std::string> Names();
    // What is there but cannot be used now ("JACK (not answering)").
    std::vector<std::string> Unavailable();
    // The devices are looked at again, for the next Names.
    void Refresh();
    // Listens to the input of that name from now on; None (or "") for none. The notes the input
    // held are released first. False when there is no such input or it does not open: there is
    // no input then.
    bool Select(const std::string& name);
    // The input listened to; empty for none.
    const std::string& Current() const { return current_; }

    // Releases every note the input holds, as their note offs would.
    void ReleaseAll();

    // One incoming message (the input's receiver).
    void Receive(uint32_t word);

    // The engine's key code for incoming note `note`: above those of the computer keys and of
    // the on-screen keys under the mouse.
    static constexpr int KeyCodeOf(int note) { return kFirstKeyCode + note; }
    static constexpr int kFirstKeyCode = 0x20000;

  private:
    void NoteOn(int note, int velocity);
    void NoteOff(int note);
    void Lost(midi::MidiInDevice::Loss loss);
    void Close();

    PlayerState& state_;
    PL& pl_;
    midi::MidiSystem& midi_;
    NoteEngine& engine_;
    std::shared_ptr<midi::MidiInDevice> device_;
    std::string current_;
    // For each note held, the on-screen key it lit (-1: none, or not held).
    std::array<int, 128> lit_;
    std::array<bool, 128> held_{};
};

// Whether a note held on the MIDI input lights on-screen key `index`.
bool InputHolds(const PlayerState& state, int index);

}  // namespace vornic
