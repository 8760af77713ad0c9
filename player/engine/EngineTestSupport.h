#pragma once
// A player on a memory device, with a panel, a clock and an event pump the test drives.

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

// A MIDI service in a store of its own whose only device is a memory device, opened as the
// mapper into the given state: what every player of the tests plays into.
struct MemoryMidi {
    TempDir dir{"vornic-player"};
    std::unique_ptr<registry::Registry> reg =
        std::make_unique<registry::Registry>(dir / "registry.db");
    std::shared_ptr<midi::MemoryMidiOut> device = std::make_shared<midi::MemoryMidiOut>("Test");
    std::unique_ptr<midi::MidiSystem> midi;

    explicit MemoryMidi(PlayerState& state) {
        midi::MidiSystem::Options o;
        o.builtInSynth = false;
        o.alsa = false;
        o.extraDevices = {device};
        midi = std::make_unique<midi::MidiSystem>(*reg, o);
        midi->midiOutOpen(&state.hMidiOut, midi::MIDI_MAPPER, 0, 0, midi::CALLBACK_NULL);
    }
};

struct TestPlayer {
    PlayerState state;
    MemoryMidi service{state};
    std::unique_ptr<registry::Registry>& reg = service.reg;
    std::shared_ptr<midi::MemoryMidiOut>& device = service.device;
    std::unique_ptr<midi::MidiSystem>& midi = service.midi;
    FakePanel panel;
    SteppingClock clock;
    ScriptedPump pump;
    std::unique_ptr<NoteEngine> engine =
        std::make_unique<NoteEngine>(NoteEngine{state, *midi, panel, pump, clock});

    explicit TestPlayer(const std::string& = {}) {}
};

}  // namespace vornic::test
