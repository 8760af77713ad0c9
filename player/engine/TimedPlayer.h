#pragma once
// Playing in time: the notes of a strum after its first, and the arpeggiator's steps. Each is
// sent through the output at its time on the engine's clock, by whoever runs the player: in the
// program a thread of its own that sleeps until the next thing is due (TimingThread), so a busy
// window never makes a note late; in the tests the test itself, moving its clock by hand.
//
// Threads. The window's thread strums, holds and lets go of notes and changes the settings; the
// runner's thread sends what falls due. Both go through one lock, held while a note is sent, so
// what a strum started and what it never will are known exactly when its key goes up. The
// lock is never taken inside the output (the output's own lock comes after this one).
//
// Holders. A strum's notes are held at the output by the key that struck them, as its other
// notes are: its release stops them. The arpeggiator holds its notes as kArpHolder; a key whose
// notes it plays holds nothing at the output itself.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "player/engine/Arpeggiator.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/Output.h"

namespace vornic {

class TimedPlayer {
  public:
    using Holder = Output::Holder;
    // The holder of the arpeggiator's notes, above the ranges of the other sources.
    static constexpr Holder kArpHolder = 0x30000;
    // Tells the runner that something may fall due sooner than it was told; called without the
    // lock held.
    using Wake = std::function<void()>;

    TimedPlayer(Output& out, MonotonicClock& clock);
    TimedPlayer(const TimedPlayer&) = delete;
    TimedPlayer& operator=(const TimedPlayer&) = delete;

    void SetWake(Wake wake);
    // The random pattern's draws, made repeatable (tests).
    void SeedRandom(uint32_t seed);

    // A strum: notes[0] now, then each `spacing` after the one before, all held by `holder`.
    void Strum(Holder holder, std::span<const uint8_t> notes, uint8_t velocity,
               std::chrono::nanoseconds spacing);
    // The notes of the holder's strums that have not started yet: they never will.
    std::vector<uint8_t> StopStrums(Holder holder);

    ArpSettings Arp() const;
    // Switching the arpeggiator off stops it at once: its note ends, what it held is forgotten.
    // Switching the latch off forgets what only the latch held.
    void SetArp(const ArpSettings& settings);
    bool ArpOn() const;
    // `holder` holds `notes` for the arpeggiator (with the latch on and no key of the pattern
    // down, they replace the pattern). The first step sounds at once when none played.
    void Hold(Holder holder, std::span<const uint8_t> notes, uint8_t velocity);
    // The holder lets go: its notes leave the pattern, unless the latch keeps them. The note
    // sounding ends at the end of its gate; the pattern stops once no note is left.
    void LetGo(Holder holder);
    // The notes the pattern plays now, as they were played (each pitch once).
    std::vector<ArpNote> ArpHeld() const;
    // Whether a pattern plays now, and the note it sounds (nothing between two notes).
    bool ArpPlaying() const;
    std::optional<uint8_t> ArpSounding() const;

    // Stops everything timed: the strums' notes to come are dropped (those that started stay
    // with their holders, whose releases stop them), the arpeggiator's note ends now and its
    // pattern and latch are forgotten. Returns the dropped notes with their holders.
    std::vector<std::pair<Holder, uint8_t>> StopAll();

    // Sends everything due by now, in the order it falls due (at one time, a note's end before
    // a note's start); returns when the next thing falls due, nothing when nothing will.
    std::optional<std::chrono::nanoseconds> RunDue();
    // When the next thing falls due.
    std::optional<std::chrono::nanoseconds> NextDue() const;

  private:
    struct StrumNote {
        std::chrono::nanoseconds due;
        Holder holder;
        uint8_t note;
        uint8_t velocity;
    };
    struct HeldNote {
        Holder holder;
        ArpNote note;
        bool down;  // false: the latch keeps it
    };
    struct Sounding {
        uint8_t note;
        std::chrono::nanoseconds off;
    };

    std::optional<std::chrono::nanoseconds> NextDueLocked() const;
    std::vector<ArpNote> HeldNotesLocked() const;
    void PlayStep(std::chrono::nanoseconds now);
    void EndSounding();
    void StopArpLocked();
    void Woken();

    Output& out_;
    MonotonicClock& clock_;
    Wake wake_;
    mutable std::mutex mutex_;
    std::vector<StrumNote> strums_;  // in the order they fall due
    ArpSettings arp_;
    std::vector<HeldNote> held_;  // in the order played
    bool running_ = false;
    std::chrono::nanoseconds nextStep_{0};
    uint64_t step_ = 0;  // steps since the pattern started: the odd ones swing
    size_t place_ = 0;   // where in the cycle the next step is
    std::optional<Sounding> sounding_;
    std::optional<uint8_t> last_;  // the note of the step before
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace vornic
