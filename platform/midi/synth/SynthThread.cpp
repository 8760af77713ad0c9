#include "platform/midi/synth/SynthThread.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/logging/Log.h"
#include "platform/midi/synth/SoundFontCatalogue.h"
#include "platform/midi/synth/SynthLog.h"

namespace vornic::midi::synth {

namespace {

std::atomic<int> runningWorkers{0};

// One audio output starts at a time in the process: a start that a close abandoned is over
// before the next device's start begins, so two outputs never play at once.
std::mutex outputStart;

// The first output of the list that starts, unless the device closes first: a closed device's
// start tries nothing more. Called with outputStart held.
std::shared_ptr<audio::AudioStream> StartOutput(Shared& shared, Renderer& renderer,
                                                const SynthSettings& settings,
                                                const AudioOutputs& outputs, uint64_t generation,
                                                const audio::AudioStream::LossHandler& lost,
                                                std::string& name, std::string& problem) {
    std::string failed;
    for (const auto& kind : settings.audioDrivers) {
        {
            std::lock_guard lock(shared.mutex);
            if (shared.generation != generation) return nullptr;
        }
        std::string why;
        std::shared_ptr<audio::AudioStream> output = MakeStream(kind, settings, outputs);
        if (output) {
            output->SetServerHandler([](bool back, const std::string& reason) {
                if (back)
                    qCWarning(lcSynth, "the sound server is back: the synthesizer plays again");
                else
                    qCWarning(lcSynth,
                              "the sound server went away (%s): the synthesizer plays again "
                              "once it is back",
                              reason.c_str());
            });
            output->SetLossHandler(lost);
            SynthErrorCapture errors;
            if (output->Start(renderer, why)) {
                if (failed.empty())
                    qCInfo(lcSynth, "playing through the %s audio output", kind.c_str());
                else
                    qCWarning(lcSynth, "%s did not start: playing through %s", failed.c_str(),
                              kind.c_str());
                name = kind;
                return output;
            }
            if (why.empty()) why = errors.Text();
        }
        if (why.empty()) why = "it did not start";
        failed += (failed.empty() ? "" : "; ") + kind + ": " + why;
    }
    problem = "no audio output started (" + failed +
              "): the synthesizer does not start; start PulseAudio or PipeWire, or choose a MIDI "
              "output with `--output`";
    return nullptr;
}

// Plays what the queue holds, in order, until the device closes. The window's thread only
// queues; a message that takes a while (a program change loading its samples) holds the
// messages after it, never the window.
void Play(Shared& shared, Renderer& renderer, std::unique_ptr<Engine>& engine,
          uint64_t generation) {
    std::vector<Shared::Item> batch;
    for (;;) {
        std::shared_ptr<audio::AudioStream> output;
        uint64_t upTo = 0;
        {
            std::unique_lock lock(shared.mutex);
            shared.work.wait(
                lock, [&] { return shared.generation != generation || !shared.queue.empty(); });
            if (shared.generation != generation) return;
            batch.assign(std::make_move_iterator(shared.queue.begin()),
                         std::make_move_iterator(shared.queue.end()));
            shared.queue.clear();
            upTo = shared.sent;
            output = shared.output;
        }
        for (size_t i = 0; i < batch.size(); ++i) {
            if (const auto& swap = batch[i].swap) {
                // The new SoundFont takes over with the sounds the channels play now.
                std::array<Shared::ChannelSound, 16> sounds{};
                {
                    std::lock_guard api(engine->api);
                    for (int c = 0; c < 16; ++c)
                        sounds[c] = {engine->bankSelected[c], engine->Program(c)};
                }
                Engine& fresh = *swap->engine;
                for (int c = 0; c < 16; ++c)
                    if (sounds[c].program >= 0 && (fresh.Program(c) != sounds[c].program ||
                                                   fresh.bankSelected[c] != sounds[c].bank))
                        fresh.SelectSound(c, sounds[c].bank, sounds[c].program);
                renderer.Use(&fresh);
                std::swap(engine, swap->engine);
                std::lock_guard lock(shared.mutex);
                shared.soundFont = swap->soundFont;
                shared.presets = swap->presets;
                swap->done = true;
                shared.settled.notify_all();
                continue;
            }
            const uint32_t word = batch[i].word;
            // Of several program changes for one channel in a row, only the last one loads.
            if ((word & 0xF0) == 0xC0) {
                bool superseded = false;
                for (size_t j = i + 1; j < batch.size() && !superseded; ++j) {
                    const uint32_t later = batch[j].word;
                    if (batch[j].swap || ((later & 0x0F) == (word & 0x0F) && IsNoteOn(later)))
                        break;
                    superseded = (later & 0xFF) == (word & 0xFF);
                }
                if (superseded) continue;
            }
            {
                std::lock_guard api(engine->api);
                engine->Apply(word);
            }
            // A sleeping output wakes for the note at once, not after the rest of the batch.
            if (IsNoteOn(word) && output) output->Wake();
        }
        batch.clear();
        std::lock_guard lock(shared.mutex);
        shared.played = upTo;
        shared.settled.notify_all();
    }
}

}  // namespace

void Shared::Deliver(uint64_t forGeneration, std::function<void()> call,
                     const std::shared_ptr<Shared>& self) {
    if (!context) return;
    QMetaObject::invokeMethod(
        context,
        [self, forGeneration, call = std::move(call)] {
            {
                std::lock_guard lock(self->mutex);
                if (self->generation != forGeneration) return;
            }
            call();
        },
        Qt::QueuedConnection);
}

bool StartWorker(std::function<void()> work, const char* what) {
    try {
        ++runningWorkers;
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error& e) {
        --runningWorkers;
        qCWarning(lcSynth, "no thread %s (%s)", what, e.what());
        return false;
    }
}

void WorkerEnded() {
    --runningWorkers;
}

int RunningWorkers() {
    return runningWorkers;
}

void RunDevice(std::shared_ptr<Shared> shared, SynthSettings settings, AudioOutputs outputs,
               uint64_t generation, DeviceEvents events) {
    std::string problem, outputName;
    std::shared_ptr<audio::AudioStream> output;
    Presets presets;
    auto renderer = std::make_shared<Renderer>(settings.sampleRate);
    auto engine = Engine::Load(settings, settings.soundFont, problem);
    // Held until this start has either become the device's output or stopped what it started,
    // so an abandoned start and the next device's never play at once.
    std::unique_lock one(outputStart);
    if (!engine) {
        problem = "the SoundFont " + settings.soundFont.string() + " did not load: " + problem +
                  "; the synthesizer does not start";
    } else {
        presets = std::make_shared<const PresetList>(engine->ListPresets());
        renderer->Use(engine.get());
        // An output whose server went for good (JACK's) fails the device, as a start would.
        auto lost = [weak = std::weak_ptr<Shared>(shared), generation,
                     report = events.lost](const std::string&) {
            auto alive = weak.lock();
            if (!alive) return;
            std::lock_guard lock(alive->mutex);
            if (alive->generation == generation) alive->Deliver(generation, report, alive);
        };
        output = StartOutput(*shared, *renderer, settings, outputs, generation, lost, outputName,
                             problem);
    }
    bool ready = false;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->generation == generation) {
            if (output) {
                shared->presets = std::move(presets);
                shared->output = output;
                shared->outputName = outputName;
                shared->renderer = renderer;
                shared->state = Shared::State::Ready;
                shared->Deliver(generation, events.started, shared);
                ready = true;
            } else {
                qCWarning(lcSynth, "%s", problem.c_str());
                shared->state = Shared::State::Failed;
                shared->queue.clear();
                shared->played = shared->sent;
                shared->Deliver(generation, events.failed, shared);
            }
            shared->settled.notify_all();
        }
    }
    if (!ready && output) output->Stop();  // closed while it started
    one.unlock();
    if (ready) Play(*shared, *renderer, engine, generation);
    renderer->Use(nullptr);
    engine.reset();
    WorkerEnded();
}

void LoadSoundFont(std::shared_ptr<Shared> shared, SynthSettings settings,
                   std::filesystem::path soundFont, uint64_t generation,
                   FluidSynthOut::ChangeDone done) {
    std::string problem = SoundFontProblem(soundFont);
    std::unique_ptr<Engine> fresh;
    Presets freshPresets;
    if (problem.empty()) fresh = Engine::Load(settings, soundFont, problem);
    if (!problem.empty())
        problem = "the SoundFont " + soundFont.string() + " did not load: " + problem;
    if (fresh) {
        // The programs' samples load here, while the old SoundFont plays on.
        std::array<Shared::ChannelSound, 16> sounds{};
        {
            std::lock_guard lock(shared->mutex);
            sounds = shared->sounds;
        }
        for (int channel = 0; channel < 16; ++channel)
            if (sounds[channel].program >= 0)
                fresh->SelectSound(channel, sounds[channel].bank, sounds[channel].program);
        freshPresets = std::make_shared<const PresetList>(fresh->ListPresets());
    }
    std::shared_ptr<Swap> swap;
    {
        std::unique_lock lock(shared->mutex);
        if (shared->generation == generation && fresh) {
            // Its turn comes after the messages sent so far.
            swap = std::make_shared<Swap>();
            swap->presets = std::move(freshPresets);
            swap->engine = std::move(fresh);
            swap->soundFont = soundFont;
            shared->queue.push_back({0, swap});
            shared->work.notify_all();
            shared->settled.wait(lock, [&] { return swap->done; });
        }
        if (shared->generation == generation) {
            // The change is over once its result arrives: the next one may start there.
            shared->Deliver(
                generation,
                [shared, done, problem] {
                    {
                        std::lock_guard lock(shared->mutex);
                        shared->changing = false;
                    }
                    done(problem.empty(), problem);
                },
                shared);
        }
    }
    // The old SoundFont, or a new one that came too late, goes here, off every lock.
    swap.reset();
    fresh.reset();
    WorkerEnded();
}

}  // namespace vornic::midi::synth
