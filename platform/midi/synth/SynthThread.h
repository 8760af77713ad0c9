#pragma once
// The built-in synthesizer's threads: the device's own, which starts FluidSynth and an audio
// stream and then plays every message in order, and the workers that load another SoundFont
// while the one in use plays on. They share one state with the device (Shared), under a lock
// that is held only for moments, never while FluidSynth works.

#include <QObject>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/AudioStream.h"
#include "platform/midi/synth/Engine.h"
#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/StreamTable.h"
#include "platform/midi/synth/SynthSettings.h"

namespace vornic::midi::synth {

// A SoundFont that has loaded, waiting in the queue for its turn to take over.
struct Swap {
    std::unique_ptr<Engine> engine;  // the new one; after the swap, the old one
    std::filesystem::path soundFont;
    Presets presets;
    bool done = false;  // swapped, or dropped by a close
};

struct Shared {
    using State = FluidSynthOut::State;
    // A message, or a SoundFont that has loaded.
    struct Item {
        uint32_t word = 0;
        std::shared_ptr<Swap> swap;
    };

    // Guards everything below.
    mutable std::mutex mutex;
    std::condition_variable work;             // the device's thread waits for items
    mutable std::condition_variable settled;  // a start ended, items were played, a swap done
    State state = State::Closed;
    // Bumped by every open and close: the threads of an older one drop what they built.
    uint64_t generation = 0;
    std::deque<Item> queue;
    uint64_t sent = 0;    // messages queued, ever
    uint64_t played = 0;  // of those, played
    std::filesystem::path soundFont;
    bool changing = false;
    // The last bank and program sent to each channel, for a new SoundFont to load first
    // (program -1: none yet).
    struct ChannelSound {
        int bank = 0;
        int program = -1;
    };
    std::array<ChannelSound, 16> sounds{};
    // The presets of the SoundFont that plays; null until it has loaded.
    Presets presets;
    // What plays, once ready: the output, and what it pulls.
    std::string outputName;
    std::shared_ptr<audio::AudioStream> output;
    std::shared_ptr<Renderer> renderer;
    // Where results are delivered, on the opening thread; null once the device is gone.
    QObject* context = nullptr;

    // Runs `call` on the context's thread unless the device is closed or gone by then. Called
    // with the mutex held.
    void Deliver(uint64_t forGeneration, std::function<void()> call,
                 const std::shared_ptr<Shared>& self);
};

// What the device's thread tells the device, each delivered on the opening thread.
struct DeviceEvents {
    std::function<void()> started;  // ready to play
    std::function<void()> failed;   // the start failed
    std::function<void()> lost;     // the audio output's server went for good
};

// Runs `work` on a thread of its own, counted among the running workers until `work` calls
// WorkerEnded; false (and `work` never runs) when the system gives no thread.
bool StartWorker(std::function<void()> work, const char* what);
void WorkerEnded();
int RunningWorkers();

// The device's thread: the start, then every message until the device closes (its generation
// changes).
void RunDevice(std::shared_ptr<Shared> shared, SynthSettings settings, AudioOutputs outputs,
               uint64_t generation, DeviceEvents events);

// A SoundFont change's worker: loads `soundFont` while the one in use plays on, queues it to
// take over after the messages sent so far, and delivers the result.
void LoadSoundFont(std::shared_ptr<Shared> shared, SynthSettings settings,
                   std::filesystem::path soundFont, uint64_t generation,
                   FluidSynthOut::ChangeDone done);

}  // namespace vornic::midi::synth
