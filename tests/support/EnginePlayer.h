#pragma once
// The note engine on a memory device, with a panel, a clock and an event pump the test drives.

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/midi/MemoryMidiOut.h"
#include "platform/midi/MidiSystem.h"
#include "player/engine/NoteEngine.h"
#include "tests/support/TempDir.h"

namespace vornic::test {

struct FakePanel : PanelReadout {
    int chordType = 0;
    std::string transposition = "0";
    int ChordType() const override { return chordType; }
    std::string Transposition() const override { return transposition; }
};

// Moves on by one step at each reading.
struct SteppingClock : MonotonicClock {
    std::chrono::nanoseconds now{0};
    std::chrono::nanoseconds step = std::chrono::microseconds(500);
    std::chrono::nanoseconds Now() override { return now += step; }
};

// Runs the queued handlers, one per delivery, as events arriving during a wait.
struct ScriptedPump : EventPump {
    std::deque<std::function<void()>> events;
    int deliveries = 0;
    void DoEvents() override {
        ++deliveries;
        if (events.empty()) return;
        auto handler = std::move(events.front());
        events.pop_front();
        handler();
    }
};

// The note engine alone, playing through a MIDI service of its own (a store in a folder of its
// own, a memory device opened as the mapper), with a panel, a clock and a pump the test drives.
struct EnginePlayer {
    TempDir dir{"vornic-engine"};
    registry::Registry reg{dir / "registry.db"};
    std::shared_ptr<midi::MemoryMidiOut> device = std::make_shared<midi::MemoryMidiOut>("Test");
    std::unique_ptr<midi::MidiSystem> midi = MakeService();
    PlayerState state;
    FakePanel panel;
    SteppingClock clock;
    ScriptedPump pump;
    NoteEngine engine{state, *midi, panel, pump, clock};

    explicit EnginePlayer(const std::string& = {}) {
        midi->midiOutOpen(&state.hMidiOut, midi::MIDI_MAPPER, 0, 0, midi::CALLBACK_NULL);
    }

  private:
    std::unique_ptr<midi::MidiSystem> MakeService() {
        midi::MidiSystem::Options o;
        o.builtInSynth = false;
        o.alsa = false;
        o.extraDevices = {device};
        return std::make_unique<midi::MidiSystem>(reg, o);
    }
};

}  // namespace vornic::test
