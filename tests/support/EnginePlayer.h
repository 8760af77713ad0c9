#pragma once
// The note engine on a memory device, with a panel, a clock and a timer the test drives.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/midi/MidiSystem.h"
#include "platform/midi/memory/MemoryMidiOut.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/TimedPlayer.h"
#include "tests/support/TempDir.h"

namespace vornic::test {

struct FakePanel : PanelReadout {
    int chordType = 0;
    std::string transposition = "0";
    int ChordType() const override { return chordType; }
    std::string Transposition() const override { return transposition; }
};

// Stands still until the test moves it.
struct ManualClock : MonotonicClock {
    std::chrono::nanoseconds now{std::chrono::seconds(1)};
    std::chrono::nanoseconds Now() override { return now; }
};

// Keeps the engine's wish; the test moves the clock and fires it.
struct ManualTimer : ReleaseTimer {
    std::optional<std::chrono::nanoseconds> when;
    std::function<void()> due;
    int wishes = 0;
    void WakeAt(std::chrono::nanoseconds at, std::function<void()> run) override {
        when = at;
        due = std::move(run);
        ++wishes;
    }
    // Moves `clock` to the wished time and runs the wish, as the window system would; false
    // when there is none.
    bool Fire(ManualClock& clock) {
        if (!when) return false;
        clock.now = std::max(clock.now, *when);
        auto run = std::move(due);
        when.reset();
        due = nullptr;
        run();
        return true;
    }
};

// The note engine alone, playing through a MIDI service of its own (its settings in memory, a
// memory device opened as the mapper, a folder of its own), with a panel, a clock and a timer the
// test drives.
struct EnginePlayer {
    TempDir dir{"vornic-engine"};
    midi::MemoryMidiSettings settings;
    std::shared_ptr<midi::MemoryMidiOut> device = std::make_shared<midi::MemoryMidiOut>("Test");
    std::unique_ptr<midi::MidiSystem> midi = MakeService();
    PlayerState state;
    FakePanel panel;
    ManualClock clock;
    ManualTimer timer;
    Output out{state, *midi};
    TimedPlayer timed{out, clock};
    NoteEngine engine{state, out, panel, timer, clock, &timed};

    explicit EnginePlayer(const std::string& = {}) {
        midi->midiOutOpen(&state.hMidiOut, midi::MIDI_MAPPER, 0, 0, midi::CALLBACK_NULL);
    }

    // Moves the clock to `t`, stopping at each time something timed falls due on the way and
    // letting the timed player send it, as its thread would.
    void RunTimedUntil(std::chrono::nanoseconds t) {
        for (;;) {
            const auto next = timed.NextDue();
            if (!next || *next > t) break;
            clock.now = std::max(clock.now, *next);
            timed.RunDue();
        }
        clock.now = std::max(clock.now, t);
    }

  private:
    std::unique_ptr<midi::MidiSystem> MakeService() {
        midi::MidiSystem::Options o;
        o.builtInSynth = false;
        o.alsa = false;
        o.jack = false;
        o.extraDevices = {device};
        return std::make_unique<midi::MidiSystem>(settings, o);
    }
};

}  // namespace vornic::test
