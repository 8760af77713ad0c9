#include "platform/midi/FluidSynthOut.h"

#include <fluidsynth.h>

#include <QObject>
#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/audio/JackStream.h"
#include "platform/audio/PulseStream.h"
#include "platform/audio/WavFileStream.h"
#include "platform/logging/Log.h"
#include "platform/midi/FluidDriverStream.h"
#include "platform/midi/SynthLog.h"
#include "platform/variant/Variant.h"

namespace vornic::midi {

namespace {

using registry::HKEY_CURRENT_USER;

std::optional<double> ReadNumber(registry::Registry& reg, std::string_view name) {
    if (auto dword = reg.GetDword(HKEY_CURRENT_USER, kSynthKey, name)) return double(*dword);
    if (auto text = reg.GetString(HKEY_CURRENT_USER, kSynthKey, name)) {
        if (auto n = ParseNumber(*text)) return n.value;
        if (auto n = ParseNumber(*text, NumericLocale{})) return n.value;
    }
    return std::nullopt;
}

std::vector<std::string> SplitNames(std::string_view text) {
    std::vector<std::string> names;
    std::string current;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == ';') {
            if (!current.empty()) names.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) names.push_back(std::move(current));
    return names;
}

bool IsFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// Queued in place of a reset's voice cut: no channel message has this status byte.
constexpr uint32_t kCutVoices = 0xFF;

bool IsNoteOn(uint32_t word) {
    return (word & 0xF0) == 0x90 && ((word >> 16) & 0x7F) != 0;
}

std::atomic<int> runningWorkers{0};

// One audio output starts at a time in the process: a start that a close abandoned is over
// before the next device's start begins, so two outputs never play at once.
std::mutex outputStart;

// Runs `work` on a thread of its own, counted among the running workers until `work` says it
// is done; false (and `work` never runs) when the system gives no thread.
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

// The "none" output: nothing pulls; whoever holds the device renders by hand.
class NoStream final : public audio::AudioStream {
  public:
    bool Start(audio::RenderSource&, std::string&) override { return true; }
    void Stop() override {}
    void Wake() override {}
    bool Asleep() const override { return false; }
};

std::unique_ptr<audio::AudioStream> MakeOutput(const std::string& name, const SynthSettings& s,
                                               const AudioOutputs& extra) {
    audio::StreamSettings stream;
    stream.sampleRate = s.sampleRate;
    stream.periodFrames = s.periodSize;
    stream.periods = s.periods;
    stream.device = s.audioDevice;
    if (auto it = extra.find(name); it != extra.end()) return it->second(stream);
    if (name == kNoAudioDriver) return std::make_unique<NoStream>();
    if (name == "pulseaudio") return audio::MakePulseStream(stream);
    if (name == "jack") return audio::MakeJackStream(stream);
    if (name == "file") {
        stream.device = s.audioFile;
        return audio::MakeWavFileStream(stream);
    }
    return MakeFluidDriverStream(name, stream);
}

// Keeps the output below full scale: where a peak would pass the ceiling the gain drops at
// once, then comes back over about a tenth of a second; both channels share the gain.
class Limiter {
  public:
    static constexpr float kCeiling = 0.89f;  // -1 dBFS: room for the server's resampling

    explicit Limiter(double sampleRate)
        : recover_(static_cast<float>(1.0 - std::exp(-1.0 / (0.1 * sampleRate)))) {}

    // Returns the loudest sample of the block as it came.
    float Apply(float* left, float* right, int stride, int frames) {
        float peak = 0;
        for (int i = 0; i < frames; ++i) {
            float& l = left[i * stride];
            float& r = right[i * stride];
            const float level = std::max(std::fabs(l), std::fabs(r));
            peak = std::max(peak, level);
            if (gain_ == 1.0f && level <= kCeiling) continue;
            gain_ = std::min(1.0f, gain_ + (1.0f - gain_) * recover_);
            if (level * gain_ > kCeiling) gain_ = kCeiling / level;
            l *= gain_;
            r *= gain_;
        }
        return peak;
    }

  private:
    const float recover_;
    float gain_ = 1.0f;
};

}  // namespace

std::vector<std::filesystem::path> DefaultSoundFontFolders() {
    std::vector<std::filesystem::path> folders = {
        "/usr/share/sounds/sf2",       "/usr/share/soundfonts", "/usr/local/share/sounds/sf2",
        "/usr/local/share/soundfonts", "/usr/share/sounds/sf3",
    };
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        folders.emplace_back(std::filesystem::path(data) / "soundfonts");
    else if (const char* home = std::getenv("HOME"); home && *home)
        folders.emplace_back(std::filesystem::path(home) / ".local/share/soundfonts");
    return folders;
}

std::filesystem::path FindSoundFont(const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        if (IsFile(folder / "default-GM.sf2")) return folder / "default-GM.sf2";
        std::error_code ec;
        std::vector<std::filesystem::path> found;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const auto& p = it->path();
            if (p.extension() == ".sf2" && IsFile(p)) found.push_back(p);
        }
        if (!found.empty()) return *std::min_element(found.begin(), found.end());
    }
    return {};
}

namespace {

SynthSettings ReadSettings(registry::Registry& reg,
                           const std::function<std::filesystem::path()>& search) {
    SynthSettings s;
    // A stored SoundFont that is not there is passed over for the search (Open says so).
    if (auto path = reg.GetString(HKEY_CURRENT_USER, kSynthKey, "SoundFont");
        path && !path->empty() && IsFile(*path)) {
        s.soundFont = *path;
    } else {
        if (path && !path->empty()) s.missingSoundFont = *path;
        s.soundFont = search();
    }

    if (auto drivers = reg.GetString(HKEY_CURRENT_USER, kSynthKey, "AudioDriver")) {
        auto names = SplitNames(*drivers);
        if (!names.empty()) s.audioDrivers = std::move(names);
    }
    if (auto device = reg.GetString(HKEY_CURRENT_USER, kSynthKey, "AudioDevice"))
        s.audioDevice = *device;
    if (auto file = reg.GetString(HKEY_CURRENT_USER, kSynthKey, "AudioFile")) s.audioFile = *file;

    // FluidSynth's own limits; a value outside them keeps the default.
    if (auto v = ReadNumber(reg, "SampleRate"); v && *v >= 8000 && *v <= 96000) s.sampleRate = *v;
    if (auto v = ReadNumber(reg, "PeriodSize"); v && *v >= 64 && *v <= 8192) s.periodSize = int(*v);
    if (auto v = ReadNumber(reg, "Periods"); v && *v >= 2 && *v <= 64) s.periods = int(*v);
    if (auto v = ReadNumber(reg, "Gain"); v && *v >= 0 && *v <= 10) s.gain = *v;
    if (auto v = ReadNumber(reg, "Polyphony"); v && *v >= 16 && *v <= 4096) s.polyphony = int(*v);
    if (auto v = ReadNumber(reg, "Reverb")) s.reverb = *v != 0;
    if (auto v = ReadNumber(reg, "Chorus")) s.chorus = *v != 0;
    return s;
}

}  // namespace

SynthSettings SynthSettings::Read(registry::Registry& reg,
                                  const std::vector<std::filesystem::path>& soundFontFolders) {
    return ReadSettings(reg, [&] { return FindSoundFont(soundFontFolders); });
}

SynthSettings SynthSettings::ReadSearched(registry::Registry& reg,
                                          const std::filesystem::path& found) {
    return ReadSettings(reg, [&] { return found; });
}


std::string SoundFontProblem(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return "it does not exist";
    if (std::filesystem::is_directory(file, ec)) return "it is a folder";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "it cannot be read";
    char head[12] = {};
    in.read(head, sizeof head);
    if (in.gcount() == sizeof head && std::string_view(head, 4) == "RIFF" &&
        (std::string_view(head + 8, 4) == "sfbk" || std::string_view(head + 8, 4) == "DLS "))
        return {};
    return "it is not a SoundFont";
}

// One FluidSynth: its settings and the synthesizer with one SoundFont.
struct FluidSynthOut::Engine {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    // Held by whoever calls the synthesizer's functions (the device's thread, the tests'
    // questions); the audio thread only tries it, and never waits for it.
    std::mutex api;
    // Channels that have a preset. The SoundFont loads without choosing any, so only the
    // programs played load their samples; a channel gets program 0 before its first note.
    std::bitset<16> hasProgram;

    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }

    void Apply(uint32_t word) {
        if (word == kCutVoices) {
            fluid_synth_all_sounds_off(synth, -1);
            return;
        }
        const int status = word & 0xFF, channel = status & 0x0F;
        const int data1 = (word >> 8) & 0x7F, data2 = (word >> 16) & 0x7F;
        switch (status & 0xF0) {
            case 0x80:
                fluid_synth_noteoff(synth, channel, data1);
                break;
            case 0x90:
                if (data2 != 0 && !hasProgram[channel]) SelectProgram(channel, 0);
                fluid_synth_noteon(synth, channel, data1, data2);
                break;
            case 0xA0:
                fluid_synth_key_pressure(synth, channel, data1, data2);
                break;
            case 0xB0:
                fluid_synth_cc(synth, channel, data1, data2);
                break;
            case 0xC0:
                SelectProgram(channel, data1);
                break;
            case 0xD0:
                fluid_synth_channel_pressure(synth, channel, data1);
                break;
            case 0xE0:
                fluid_synth_pitch_bend(synth, channel, data1 | data2 << 7);
                break;
        }
    }

    // Loads the program's samples when they are not loaded yet: this can take a while.
    void SelectProgram(int channel, int program) {
        hasProgram[channel] = true;
        fluid_synth_program_change(synth, channel, program);
    }

    int Program(int channel) const {
        int font = 0, bank = 0, program = 0;
        if (!hasProgram[channel] ||
            fluid_synth_get_program(synth, channel, &font, &bank, &program) != FLUID_OK)
            return -1;
        return program;
    }
};

// What the audio output pulls: the engine in use, through the limiter. Only a SoundFont change
// and the device's end take its lock besides the audio thread, each for a moment.
class FluidSynthOut::Renderer final : public audio::RenderSource {
  public:
    // Below this the output counts as silent (-80 dBFS).
    static constexpr float kAudible = 1e-4f;

    explicit Renderer(double sampleRate) : limiter_(sampleRate) {}

    // The engine rendered from now on; waits for a render under way.
    void Use(Engine* engine) {
        std::lock_guard lock(mutex_);
        engine_ = engine;
    }

    bool Render(float* left, float* right, int stride, int frames) override {
        std::lock_guard lock(mutex_);
        if (!engine_) {
            for (int i = 0; i < frames; ++i) left[i * stride] = right[i * stride] = 0.0f;
            return false;
        }
        fluid_synth_write_float(engine_->synth, frames, left, 0, stride, right, 0, stride);
        if (limiter_.Apply(left, right, stride, frames) >= kAudible) return true;
        // Silent, but a voice may still be waiting for its attack. The count is exact here, on
        // the thread that renders; while messages are being played it is not idle anyway.
        std::unique_lock api(engine_->api, std::try_to_lock);
        return !api || fluid_synth_get_active_voice_count(engine_->synth) > 0;
    }

    // A question to the engine in use, under its api lock; `otherwise` without one.
    template <typename Question>
    int Query(Question ask, int otherwise) {
        std::lock_guard lock(mutex_);
        if (!engine_) return otherwise;
        std::lock_guard api(engine_->api);
        return ask(*engine_);
    }

  private:
    std::mutex mutex_;
    Engine* engine_ = nullptr;
    Limiter limiter_;
};

// A SoundFont that has loaded, waiting in the queue for its turn to take over.
struct FluidSynthOut::Swap {
    std::unique_ptr<Engine> engine;  // the new one; after the swap, the old one
    std::filesystem::path soundFont;
    bool done = false;  // swapped, or dropped by a close
};

struct FluidSynthOut::Shared {
    // A message, or a SoundFont that has loaded.
    struct Item {
        uint32_t word = 0;
        std::shared_ptr<Swap> swap;
    };

    // Guards everything below; held only for moments, never while FluidSynth works.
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
    // The last program sent to each channel, for a new SoundFont to load first.
    std::array<int, 16> programs{};
    // What plays, once ready: the output, and what it pulls.
    std::string outputName;
    std::shared_ptr<audio::AudioStream> output;
    std::shared_ptr<Renderer> renderer;
    // Where results are delivered, on the opening thread; null once the device is gone.
    QObject* context = nullptr;

    // Runs `call` on the context's thread unless the device is closed or gone by then. Called
    // with the mutex held.
    void Deliver(uint64_t forGeneration, std::function<void()> call,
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
};

// A synthesizer with the SoundFont loaded; null and the reason when the SoundFont does not
// load.
std::unique_ptr<FluidSynthOut::Engine> FluidSynthOut::LoadEngine(
    const SynthSettings& s, const std::filesystem::path& soundFont, std::string& problem) {
    auto engine = std::make_unique<FluidSynthOut::Engine>();
    engine->settings = new_fluid_settings();
    if (engine->settings) {
        fluid_settings_t* f = engine->settings;
        fluid_settings_setnum(f, "synth.sample-rate", s.sampleRate);
        fluid_settings_setnum(f, "synth.gain", s.gain);
        fluid_settings_setint(f, "synth.polyphony", s.polyphony);
        // A 150 MB SoundFont then costs only the samples of the programs in use.
        fluid_settings_setint(f, "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(f, "synth.reverb.active", s.reverb ? 1 : 0);
        fluid_settings_setint(f, "synth.chorus.active", s.chorus ? 1 : 0);
        engine->synth = new_fluid_synth(f);
    }
    SynthErrorCapture errors;  // the reason below says it
    if (!engine->synth || fluid_synth_sfload(engine->synth, soundFont.c_str(), 0) == FLUID_FAILED) {
        problem = "it is damaged or of a kind FluidSynth does not read";
        return nullptr;
    }
    return engine;
}

FluidSynthOut::FluidSynthOut(SynthSettings settings, AudioOutputs outputs)
    : settings_(std::move(settings)),
      outputs_(std::move(outputs)),
      shared_(std::make_shared<Shared>()) {
    RouteSynthLibraryLogs();
    context_ = std::make_unique<QObject>();
    shared_->context = context_.get();
    shared_->programs.fill(-1);
}

FluidSynthOut::~FluidSynthOut() {
    Close();
    std::lock_guard lock(shared_->mutex);
    shared_->context = nullptr;
}

bool FluidSynthOut::Open() {
    if (CurrentState() != State::Closed || settings_.soundFont.empty()) return false;
    if (auto problem = SoundFontProblem(settings_.soundFont); !problem.empty()) {
        qCWarning(lcSynth, "the SoundFont %s did not load: %s; the synthesizer does not start",
                  settings_.soundFont.c_str(), problem.c_str());
        return false;
    }
    if (!settings_.missingSoundFont.empty())
        qCWarning(lcSynth, "the SoundFont %s that the settings name is not there: playing %s",
                  settings_.missingSoundFont.c_str(), settings_.soundFont.c_str());
    uint64_t generation = 0;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->state = State::Starting;
        shared_->soundFont = settings_.soundFont;
        shared_->queue.clear();
        shared_->programs.fill(-1);
        generation = ++shared_->generation;
    }
    auto work = [shared = shared_, settings = settings_, outputs = outputs_, generation, this] {
        Run(shared, settings, outputs, generation, this);
    };
    if (!StartWorker(std::move(work), "for the synthesizer")) {
        std::lock_guard lock(shared_->mutex);
        shared_->state = State::Closed;
        return false;
    }
    return true;
}

// The device's thread: the start, then every message until the device closes.
void FluidSynthOut::Run(std::shared_ptr<Shared> shared, SynthSettings settings,
                        AudioOutputs outputs, uint64_t generation, FluidSynthOut* self) {
    std::string problem, outputName;
    std::shared_ptr<audio::AudioStream> output;
    auto renderer = std::make_shared<Renderer>(settings.sampleRate);
    auto engine = LoadEngine(settings, settings.soundFont, problem);
    // Held until this start has either become the device's output or stopped what it started,
    // so an abandoned start and the next device's never play at once.
    std::unique_lock one(outputStart);
    if (!engine) {
        problem = "the SoundFont " + settings.soundFont.string() + " did not load: " + problem +
                  "; the synthesizer does not start";
    } else {
        renderer->Use(engine.get());
        // An output whose server went for good (JACK's) fails the device, as a start would.
        auto lost = [weak = std::weak_ptr<Shared>(shared), generation, self](const std::string&) {
            auto alive = weak.lock();
            if (!alive) return;
            std::lock_guard lock(alive->mutex);
            if (alive->generation == generation)
                alive->Deliver(
                    generation, [self] { self->ReportLoss(); }, alive);
        };
        output = StartOutput(*shared, *renderer, settings, outputs, generation, lost, outputName,
                             problem);
    }
    bool ready = false;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->generation == generation) {
            if (output) {
                shared->output = output;
                shared->outputName = outputName;
                shared->renderer = renderer;
                shared->state = State::Ready;
                shared->Deliver(
                    generation, [self] { self->ReportStarted(); }, shared);
                ready = true;
            } else {
                qCWarning(lcSynth, "%s", problem.c_str());
                shared->state = State::Failed;
                shared->queue.clear();
                shared->played = shared->sent;
                shared->Deliver(
                    generation, [self] { self->ReportFailure(); }, shared);
            }
            shared->settled.notify_all();
        }
    }
    if (!ready && output) output->Stop();  // closed while it started
    one.unlock();
    if (ready) Play(*shared, *renderer, engine, generation);
    renderer->Use(nullptr);
    engine.reset();
    --runningWorkers;
}

// The first output of the list that starts, unless the device closes first: a closed device's
// start tries nothing more. Called with outputStart held.
std::shared_ptr<audio::AudioStream> FluidSynthOut::StartOutput(
    Shared& shared, Renderer& renderer, const SynthSettings& settings, const AudioOutputs& outputs,
    uint64_t generation, const audio::AudioStream::LossHandler& lost, std::string& name,
    std::string& problem) {
    std::string failed;
    for (const auto& kind : settings.audioDrivers) {
        {
            std::lock_guard lock(shared.mutex);
            if (shared.generation != generation) return nullptr;
        }
        std::string why;
        std::shared_ptr<audio::AudioStream> output = MakeOutput(kind, settings, outputs);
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
void FluidSynthOut::Play(Shared& shared, Renderer& renderer, std::unique_ptr<Engine>& engine,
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
                // The new SoundFont takes over with the programs the channels play now.
                std::array<int, 16> programs{};
                {
                    std::lock_guard api(engine->api);
                    for (int c = 0; c < 16; ++c) programs[c] = engine->Program(c);
                }
                Engine& fresh = *swap->engine;
                for (int c = 0; c < 16; ++c)
                    if (programs[c] >= 0 && fresh.Program(c) != programs[c])
                        fresh.SelectProgram(c, programs[c]);
                renderer.Use(&fresh);
                std::swap(engine, swap->engine);
                std::lock_guard lock(shared.mutex);
                shared.soundFont = swap->soundFont;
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

bool FluidSynthOut::Send(uint32_t word) {
    std::lock_guard lock(shared_->mutex);
    if ((word & 0xF0) == 0xC0) shared_->programs[word & 0x0F] = (word >> 8) & 0x7F;
    if (shared_->state != State::Starting && shared_->state != State::Ready) return false;
    shared_->queue.push_back({word, nullptr});
    ++shared_->sent;
    shared_->work.notify_all();
    return true;
}

bool FluidSynthOut::Reset() {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->state != State::Starting && shared_->state != State::Ready) return false;
    }
    const bool sent = MidiOutDevice::Reset();
    return Send(kCutVoices) && sent;
}

void FluidSynthOut::Close() {
    std::shared_ptr<audio::AudioStream> output;
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->generation;
        shared_->state = State::Closed;
        for (auto& item : shared_->queue)
            if (item.swap) item.swap->done = true;
        shared_->queue.clear();
        shared_->played = shared_->sent;  // what was queued is dropped
        shared_->changing = false;
        shared_->programs.fill(-1);
        shared_->outputName.clear();
        output = std::move(shared_->output);
        shared_->renderer.reset();
        shared_->work.notify_all();
        shared_->settled.notify_all();
    }
    if (output) output->Stop();
}

FluidSynthOut::State FluidSynthOut::CurrentState() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->state;
}

bool FluidSynthOut::WaitUntilReady(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(shared_->mutex);
    shared_->settled.wait_for(lock, timeout, [this] { return shared_->state != State::Starting; });
    return shared_->state == State::Ready;
}

bool FluidSynthOut::WaitPlayed() const {
    std::unique_lock lock(shared_->mutex);
    const uint64_t generation = shared_->generation, upTo = shared_->sent;
    shared_->settled.wait_for(lock, std::chrono::seconds(30), [&] {
        return shared_->generation != generation || shared_->state != State::Ready ||
               shared_->played >= upTo;
    });
    return shared_->generation == generation && shared_->state == State::Ready &&
           shared_->played >= upTo;
}

bool FluidSynthOut::ChangeSoundFont(const std::filesystem::path& soundFont, ChangeDone done) {
    uint64_t generation = 0;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->state != State::Ready || shared_->changing) return false;
        shared_->changing = true;
        generation = shared_->generation;
    }
    auto work = [shared = shared_, settings = settings_, soundFont, generation,
                 done = std::move(done)] {
        std::string problem = SoundFontProblem(soundFont);
        std::unique_ptr<Engine> fresh;
        if (problem.empty()) fresh = LoadEngine(settings, soundFont, problem);
        if (!problem.empty())
            problem = "the SoundFont " + soundFont.string() + " did not load: " + problem;
        if (fresh) {
            // The programs' samples load here, while the old SoundFont plays on.
            std::array<int, 16> programs{};
            {
                std::lock_guard lock(shared->mutex);
                programs = shared->programs;
            }
            for (int channel = 0; channel < 16; ++channel)
                if (programs[channel] >= 0) fresh->SelectProgram(channel, programs[channel]);
        }
        std::shared_ptr<Swap> swap;
        {
            std::unique_lock lock(shared->mutex);
            if (shared->generation == generation && fresh) {
                // Its turn comes after the messages sent so far.
                swap = std::make_shared<Swap>();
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
        --runningWorkers;
    };
    if (!StartWorker(std::move(work), "to load the SoundFont")) {
        std::lock_guard lock(shared_->mutex);
        shared_->changing = false;
        return false;
    }
    return true;
}

std::filesystem::path FluidSynthOut::SoundFont() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->soundFont;
}

std::shared_ptr<FluidSynthOut::Renderer> FluidSynthOut::PlayedRenderer() const {
    if (!WaitPlayed()) return nullptr;
    std::lock_guard lock(shared_->mutex);
    return shared_->renderer;
}

bool FluidSynthOut::Render(float* left, float* right, int frames) {
    auto renderer = PlayedRenderer();
    if (!renderer || AudioDriver() != kNoAudioDriver) return false;
    renderer->Render(left, right, 1, frames);
    return true;
}

int FluidSynthOut::ActiveVoices() const {
    auto renderer = PlayedRenderer();
    if (!renderer) return 0;
    return renderer->Query([](Engine& e) { return fluid_synth_get_active_voice_count(e.synth); },
                           0);
}

int FluidSynthOut::ChannelProgram(int channel) const {
    auto renderer = channel >= 0 && channel <= 15 ? PlayedRenderer() : nullptr;
    if (!renderer) return -1;
    return renderer->Query([channel](Engine& e) { return e.Program(channel); }, -1);
}

std::string FluidSynthOut::AudioDriver() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->outputName;
}

int FluidSynthOut::RunningWorkers() {
    return runningWorkers;
}

}  // namespace vornic::midi
