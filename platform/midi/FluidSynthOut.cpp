#include "platform/midi/FluidSynthOut.h"

#include <fluidsynth.h>

#include <QObject>
#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/logging/Log.h"
#include "platform/midi/AlsaSeqOut.h"
#include "platform/variant/Variant.h"

namespace vornic::midi {

namespace {

using registry::HKEY_CURRENT_USER;

// FluidSynth's own lines go to the "vornic.synth" category: its errors (a driver that does not
// start, a SoundFont that does not load) as warnings, the rest as information and debug lines.
void ToLog(int level, const char* message, void*) {
    switch (level) {
        case FLUID_PANIC:
        case FLUID_ERR:
            qCWarning(lcSynth, "FluidSynth: %s", message);
            break;
        case FLUID_WARN:
        case FLUID_INFO:
            qCInfo(lcSynth, "FluidSynth: %s", message);
            break;
        default:
            qCDebug(lcSynth, "FluidSynth: %s", message);
    }
}

void RouteFluidSynthLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, &ToLog, nullptr);
        // The JACK driver would otherwise try to start a JACK server of its own.
        setenv("JACK_NO_START_SERVER", "1", 0);
        RouteAlsaLog();
    });
}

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

// Held in place of a reset's voice cut while the synthesizer starts: no channel message has
// this status byte.
constexpr uint32_t kCutVoices = 0xFF;

std::atomic<int> runningWorkers{0};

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

SynthSettings SynthSettings::Read(registry::Registry& reg,
                                  const std::vector<std::filesystem::path>& soundFontFolders) {
    SynthSettings s;
    // A stored SoundFont that is not there is passed over for the search.
    if (auto path = reg.GetString(HKEY_CURRENT_USER, kSynthKey, "SoundFont");
        path && !path->empty() && IsFile(*path))
        s.soundFont = *path;
    else
        s.soundFont = FindSoundFont(soundFontFolders);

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

// One FluidSynth: its settings, the synthesizer with one SoundFont, and its audio driver.
struct FluidSynthOut::Engine {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    std::string driverName;
    // Channels that have a preset. The SoundFont loads without choosing any, so only the
    // programs played load their samples; a channel gets program 0 before its first note.
    std::bitset<16> hasProgram;

    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine() {
        // The audio driver calls into the synthesizer, so it goes first.
        StopDriver();
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }

    void StopDriver() {
        if (driver) delete_fluid_audio_driver(driver);
        driver = nullptr;
    }

    // The first driver of the list that starts; "none" starts none (rendered by hand).
    bool StartDriver(const SynthSettings& s, const std::vector<std::string>& names) {
        for (const auto& name : names) {
            if (name == kNoAudioDriver) {
                driverName = name;
                return true;
            }
            fluid_settings_setstr(settings, "audio.driver", name.c_str());
            if (!s.audioDevice.empty())
                fluid_settings_setstr(settings, ("audio." + name + ".device").c_str(),
                                      s.audioDevice.c_str());
            if (name == "file" && !s.audioFile.empty())
                fluid_settings_setstr(settings, "audio.file.name", s.audioFile.c_str());
            driver = new_fluid_audio_driver(settings, synth);
            if (driver) {
                qCInfo(lcSynth, "playing through the %s audio driver", name.c_str());
                driverName = name;
                return true;
            }
            qCWarning(lcSynth, "the %s audio driver did not start", name.c_str());
        }
        return false;
    }

    bool Apply(uint32_t word) {
        if (word == kCutVoices) return fluid_synth_all_sounds_off(synth, -1) == FLUID_OK;
        const int status = word & 0xFF, channel = status & 0x0F;
        const int data1 = (word >> 8) & 0x7F, data2 = (word >> 16) & 0x7F;
        int result = FLUID_FAILED;
        switch (status & 0xF0) {
            case 0x80:
                result = fluid_synth_noteoff(synth, channel, data1);
                break;
            case 0x90:
                if (data2 != 0 && !hasProgram[channel]) SelectProgram(channel, 0);
                result = fluid_synth_noteon(synth, channel, data1, data2);
                break;
            case 0xA0:
                result = fluid_synth_key_pressure(synth, channel, data1, data2);
                break;
            case 0xB0:
                result = fluid_synth_cc(synth, channel, data1, data2);
                break;
            case 0xC0:
                result = SelectProgram(channel, data1);
                break;
            case 0xD0:
                result = fluid_synth_channel_pressure(synth, channel, data1);
                break;
            case 0xE0:
                result = fluid_synth_pitch_bend(synth, channel, data1 | data2 << 7);
                break;
        }
        // A note off for a note that is not sounding is no failure of the device.
        return result == FLUID_OK || (status & 0xF0) == 0x80 ||
               ((status & 0xF0) == 0x90 && data2 == 0);
    }

    int SelectProgram(int channel, int program) {
        hasProgram[channel] = true;
        return fluid_synth_program_change(synth, channel, program);
    }

    int Program(int channel) const {
        int font = 0, bank = 0, program = 0;
        if (!hasProgram[channel] ||
            fluid_synth_get_program(synth, channel, &font, &bank, &program) != FLUID_OK)
            return -1;
        return program;
    }
};

// A synthesizer with the SoundFont loaded and no audio driver yet; null and the reason when
// the SoundFont does not load.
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
        fluid_settings_setint(f, "audio.period-size", s.periodSize);
        fluid_settings_setint(f, "audio.periods", s.periods);
        fluid_settings_setint(f, "synth.reverb.active", s.reverb ? 1 : 0);
        fluid_settings_setint(f, "synth.chorus.active", s.chorus ? 1 : 0);
        engine->synth = new_fluid_synth(f);
    }
    if (!engine->synth || fluid_synth_sfload(engine->synth, soundFont.c_str(), 0) == FLUID_FAILED) {
        problem = "it is damaged or of a kind FluidSynth does not read";
        return nullptr;
    }
    return engine;
}

struct FluidSynthOut::Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable settled;
    State state = State::Closed;
    std::unique_ptr<Engine> engine;  // set once ready
    std::vector<uint32_t> held;      // sent while starting, in order
    std::filesystem::path soundFont;
    // Bumped by every open and close: a worker of an older one drops what it built.
    uint64_t generation = 0;
    bool changing = false;
    // The last program sent to each channel, carried over to a new SoundFont.
    std::array<int, 16> programs{};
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

FluidSynthOut::FluidSynthOut(SynthSettings settings)
    : settings_(std::move(settings)), shared_(std::make_shared<Shared>()) {
    RouteFluidSynthLog();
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
    uint64_t generation = 0;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->state = State::Starting;
        shared_->soundFont = settings_.soundFont;
        shared_->held.clear();
        shared_->programs.fill(-1);
        generation = ++shared_->generation;
    }
    auto work = [shared = shared_, settings = settings_, generation, self = this] {
        std::string problem;
        auto engine = LoadEngine(settings, settings.soundFont, problem);
        if (!engine) {
            problem = "the SoundFont " + settings.soundFont.string() + " did not load: " + problem;
        } else if (!engine->StartDriver(settings, settings.audioDrivers)) {
            problem = "no audio driver started";
            engine.reset();
        }
        {
            std::lock_guard lock(shared->mutex);
            if (shared->generation == generation) {
                if (engine) {
                    for (uint32_t word : shared->held) engine->Apply(word);
                    shared->engine = std::move(engine);
                    shared->state = State::Ready;
                    shared->Deliver(
                        generation, [self] { self->ReportStarted(); }, shared);
                } else {
                    qCWarning(lcSynth, "%s; the synthesizer does not start", problem.c_str());
                    shared->state = State::Failed;
                    shared->Deliver(
                        generation, [self] { self->ReportFailure(); }, shared);
                }
                shared->held.clear();
                shared->settled.notify_all();
            }
        }
        engine.reset();  // a closed device's, dropped off the lock
        --runningWorkers;
    };
    if (!StartWorker(std::move(work), "for the synthesizer's start")) {
        std::lock_guard lock(shared_->mutex);
        shared_->state = State::Closed;
        return false;
    }
    return true;
}

bool FluidSynthOut::Send(uint32_t word) {
    std::lock_guard lock(shared_->mutex);
    if ((word & 0xF0) == 0xC0) shared_->programs[word & 0x0F] = (word >> 8) & 0x7F;
    switch (shared_->state) {
        case State::Starting:
            shared_->held.push_back(word);
            return true;
        case State::Ready:
            return shared_->engine->Apply(word);
        default:
            return false;
    }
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
    std::unique_ptr<Engine> engine;
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->generation;
        shared_->state = State::Closed;
        shared_->held.clear();
        shared_->changing = false;
        shared_->programs.fill(-1);
        engine = std::move(shared_->engine);
        shared_->settled.notify_all();
    }
    engine.reset();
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

bool FluidSynthOut::ChangeSoundFont(const std::filesystem::path& soundFont, ChangeDone done) {
    uint64_t generation = 0;
    std::vector<std::string> driver;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->state != State::Ready || shared_->changing) return false;
        shared_->changing = true;
        generation = shared_->generation;
        driver = {shared_->engine->driverName};
    }
    auto work = [shared = shared_, settings = settings_, soundFont, generation, driver,
                 done = std::move(done)] {
        std::string problem = SoundFontProblem(soundFont);
        std::unique_ptr<Engine> fresh, old;
        if (problem.empty()) fresh = LoadEngine(settings, soundFont, problem);
        if (!problem.empty())
            problem = "the SoundFont " + soundFont.string() + " did not load: " + problem;
        std::array<int, 16> programs{};
        {
            std::lock_guard lock(shared->mutex);
            programs = shared->programs;
        }
        // The programs' samples load here, off the lock.
        for (int channel = 0; fresh && channel < 16; ++channel)
            if (programs[channel] >= 0) fresh->SelectProgram(channel, programs[channel]);
        {
            std::lock_guard lock(shared->mutex);
            if (shared->generation == generation) {
                if (fresh) {
                    // An audio device may take one user at a time: the old driver stops first.
                    Engine& current = *shared->engine;
                    current.StopDriver();
                    if (fresh->StartDriver(settings, driver)) {
                        for (int channel = 0; channel < 16; ++channel)
                            if (shared->programs[channel] >= 0 &&
                                shared->programs[channel] != programs[channel])
                                fresh->SelectProgram(channel, shared->programs[channel]);
                        old = std::move(shared->engine);
                        shared->engine = std::move(fresh);
                        shared->soundFont = soundFont;
                    } else {
                        problem = "the " + driver.front() + " audio driver did not start again";
                        current.StartDriver(settings, driver);
                    }
                }
                if (!problem.empty())
                    qCWarning(lcSynth, "%s; the SoundFont stays %s", problem.c_str(),
                              shared->soundFont.c_str());
                shared->changing = false;
                shared->Deliver(
                    generation, [done, problem] { done(problem.empty(), problem); }, shared);
            }
        }
        old.reset();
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

bool FluidSynthOut::Render(float* left, float* right, int frames) {
    std::lock_guard lock(shared_->mutex);
    const Engine* e = shared_->engine.get();
    if (!e || e->driver) return false;
    return fluid_synth_write_float(e->synth, frames, left, 0, 1, right, 0, 1) == FLUID_OK;
}

int FluidSynthOut::ActiveVoices() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->engine ? fluid_synth_get_active_voice_count(shared_->engine->synth) : 0;
}

int FluidSynthOut::ChannelProgram(int channel) const {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->engine || channel < 0 || channel > 15) return -1;
    return shared_->engine->Program(channel);
}

std::string FluidSynthOut::AudioDriver() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->engine ? shared_->engine->driverName : std::string();
}

int FluidSynthOut::RunningWorkers() {
    return runningWorkers;
}

}  // namespace vornic::midi
