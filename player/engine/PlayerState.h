#pragma once
// The program-wide state of the player: one plain struct, owned by the program and handed by
// reference to the engine and the windows, so two players can live side by side in a test.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/midi/MidiSystem.h"
#include "player/engine/Arpeggiator.h"
#include "player/engine/Scales.h"

namespace vornic {

struct PlayerState {
    // The open MIDI mapper; 0 until opened, and kept after the close (a later reset or close
    // on it is harmless).
    midi::HMIDIOUT hMidiOut = 0;
    // Semitones added to every note: (octave button index - 3) * 12.
    int16_t OctaveShift = 0;
    // The MIDI channel every note, program change and controller goes out on: 0-15 for the
    // channels 1 to 16.
    uint8_t Channel = 0;
    // The bank of the instrument in use, whose program is the instrument list's index: 0, the
    // General MIDI instruments, unless the Sounds list or the bank number chose another.
    uint16_t Bank = 0;
    // Note-on velocity, 0-127.
    int16_t Velocity = 0;
    // Release delay in milliseconds.
    int32_t SustainTime = 0;
    // The key and scale played in: with a scale, what the keys play is locked to it, and the
    // diatonic chord types build on it.
    MusicalKey KeyAndScale;
    // How a chord's notes start: together, or strummed over StrumSpread milliseconds (5-120).
    // Alternating strums down, then up, then down again: StrumUpNext says which comes next.
    StrumStyle Strum = StrumStyle::Off;
    int32_t StrumSpread = kDefaultStrumSpread;
    bool StrumUpNext = false;
    // Current layout: false mode I, true mode II.
    bool ModeII = false;
    // The most recently struck chord, root first: note number * 256 each, never cleared.
    int16_t ChordNote1 = 0;
    int16_t ChordNote2 = 0;
    int16_t ChordNote3 = 0;
    int16_t ChordNote4 = 0;
    int16_t ChordNote5 = 0;
    // Held-key flags of mode I and mode II.
    std::array<bool, 16> KeyHeld{};
    std::array<bool, 29> KeyHeldII{};
    // A key map other than mode I and II plays (chosen in the Keys menu), and the on-screen keys
    // that its held keys light.
    bool OtherKeyMap = false;
    std::array<bool, 30> KeyHeldInMap{};
    // The stored settings are not yet restored.
    bool FirstActivate = true;
    // The sustain pedal is down: controller 64 went out with 127.
    bool SustainPedal = false;
    // What holds it down: a key held (Shift), and the latch (Caps Lock). It is down while
    // either is.
    bool PedalHeld = false;
    bool PedalLatched = false;
    // The key of the on-screen keyboard that the mouse holds down, -1 for none.
    int MouseKey = -1;
    // For each key of the on-screen keyboard (0-29), how many notes held on the MIDI input
    // light it.
    std::array<uint8_t, 30> InputKeys{};
    // For each note key that is down (by key code), the notes its press sent and its release
    // will stop, whatever the chord type, octave, transposition or layout by then.
    std::map<int, std::vector<uint8_t>> NotesSentByKey;
    // Releases waiting for their time, in the order they fall due.
    struct PendingRelease {
        std::chrono::nanoseconds due;
        int keyCode;
        std::vector<uint8_t> notes;
    };
    std::vector<PendingRelease> PendingReleases;
};

}  // namespace vornic
