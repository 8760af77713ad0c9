#pragma once
// The note and chord engine: a key index becomes the note, or the notes of the chosen chord,
// sent on a press; a release lets go of exactly the notes that key's press sent, the release
// delay later. The delay is not waited out: the release is scheduled on a timer and the handler
// returns at once, so any number of releases can ring on side by side. The key holds its notes
// at the output under its key code until then, so a note that another key (or the mouse) still
// holds sounds on.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "player/engine/Output.h"
#include "player/engine/PlayerState.h"

namespace vornic {

struct Chord {
    std::string_view name;  // as the chord list shows it
    int size;
    std::array<int8_t, 5> intervals;  // semitones above the root, root first
    // The diatonic types: this many notes stacked in thirds of the scale in use (Scales.h).
    // Without a scale they play the row above, the root alone.
    int diatonic = 0;
};

// Indexed by the chord type (the chord list's selected index).
inline constexpr std::array<Chord, 13> ChordIntervals = {{
    {"Note", 1, {0}},
    {"Major", 4, {0, 4, 7, 12}},
    {"Minor", 4, {0, 3, 7, 12}},
    {"Major 7th", 4, {0, 4, 7, 11}},
    {"Minor 7th", 4, {0, 3, 7, 10}},
    {"Minor 7th-5", 4, {0, 3, 6, 10}},
    {"Diminished", 4, {0, 3, 6, 9}},
    {"Dominant 7th", 4, {0, 4, 7, 10}},
    {"Major 9th", 5, {0, 4, 7, 11, 14}},
    {"Minor 9th", 5, {0, 3, 7, 10, 14}},
    {"Octave", 2, {0, 12}},
    {"Diatonic triad", 1, {0}, 3},
    {"Diatonic 7th", 1, {0}, 4},
}};

// What the engine reads off the sound controls, at the moment it needs it.
struct PanelReadout {
    virtual ~PanelReadout() = default;
    // The chord list's selected index, -1 when nothing is selected.
    virtual int ChordType() const = 0;
    // The transposition label's caption, a whole number as text.
    virtual std::string Transposition() const = 0;
};

// A clock that never goes back (midnight and clock changes mean nothing to it).
struct MonotonicClock {
    virtual ~MonotonicClock() = default;
    virtual std::chrono::nanoseconds Now() = 0;
};

struct SteadyClock : MonotonicClock {
    std::chrono::nanoseconds Now() override {
        return std::chrono::steady_clock::now().time_since_epoch();
    }
};

// Wakes the engine when a release is due: the program's is a precise timer of the window
// system, tests fire theirs by hand.
struct ReleaseTimer {
    virtual ~ReleaseTimer() = default;
    // Runs `due` once, at `when` on the engine's clock or as soon after as it can. A later call
    // replaces a wish that has not come true yet.
    virtual void WakeAt(std::chrono::nanoseconds when, std::function<void()> due) = 0;
};

class TimedPlayer;

// What the engine plays with; the program builds one for its run.
struct NoteEngine {
    PlayerState& state;
    Output& out;
    const PanelReadout& panel;
    ReleaseTimer& timer;
    MonotonicClock& clock;
    // What plays the strums and the arpeggiator; without it a chord's notes start together and
    // there is no arpeggiator.
    TimedPlayer* timed = nullptr;
};

// The lowest note a key index gives: key index + 36 + OctaveShift (transposition not added).
inline int BaseNote(const PlayerState& state, int keyIndex) {
    return keyIndex + 36 + state.OctaveShift;
}
// The note on-screen key `index` plays now, as a single note: its base note with the
// transposition, locked to the scale in use; nothing when that falls outside 0-127 or the
// transposition is no number.
std::optional<int> NoteOfOnScreenKey(const PlayerState& state, const PanelReadout& panel,
                                     int index);

// A press of the note key keyCode at keyIndex: computes the chord's notes (locked to the scale in
// use, see Scales.h), writes the chord registers and sends the note ons, root first, with
// `velocity` when given, else Velocity. Notes outside 0-127 are not sent, a note twice goes out
// once. A release of the same key that is still pending goes out first, so it cannot cut the
// new notes. With a strum the notes after the first start later, in the strum's order; with the
// arpeggiator on they are handed to it instead (TimedPlayer).
void SendNoteOn(NoteEngine& engine, int16_t keyIndex, int keyCode,
                std::optional<uint8_t> velocity = std::nullopt);
// The same press for a root note given as it is (the octave is not added) and a velocity of its
// own: what a note played on a MIDI keyboard sends, held under keyCode.
void SendChordOn(NoteEngine& engine, int base, uint8_t velocity, int keyCode);
// A press of the note key keyCode that plays exactly `notes` (a chord of its own): no chord type,
// octave or transposition applies. The rules of SendNoteOn hold: the key's pending release goes
// out first, and its release stops what this sent.
void SendNotesOn(NoteEngine& engine, std::span<const uint8_t> notes, int keyCode);
// The release of that key: it lets go of each note the key's press(es) sent and nothing else,
// SustainTime milliseconds from now (at once when it is 0); the note off of a note goes out
// once no other holder holds it. A strum of the key that has not finished starts nothing more;
// the arpeggiator lets go of the key's notes. Returns at once.
void SendNoteOff(NoteEngine& engine, int16_t keyIndex, int keyCode);
// The sustain pedal held down by a key or let go (controller 64, once per change). A latched
// pedal stays down whatever the keys do.
void SendSustainPedal(NoteEngine& engine, bool down);
// The pedal latched down, or the latch let go (it stays down then while a key holds it).
void LatchSustainPedal(NoteEngine& engine, bool latched);
// Stops the strums and the arpeggiator (panic, a device or channel switch, the close): no note
// of theirs is left on, no strum note starts any more, and the keys' releases stop only what
// did start.
void StopTimedPlaying(NoteEngine& engine);
// Sends the releases whose time has come, in the order they fall due.
void SendDueReleases(NoteEngine& engine);
// Sends every pending release now, in the order they would have fallen due: before a reset
// (panic, a device switch, the shut-down), so that no note off is lost or comes late.
void SendPendingReleases(NoteEngine& engine);

}  // namespace vornic
