#include "platform/midi/FluidSynthOut.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>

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
    if (auto v = ReadNumber(reg, "Reverb")) s.reverb = *v != 0;
    if (auto v = ReadNumber(reg, "Chorus")) s.chorus = *v != 0;
    return s;
}

FluidSynthOut::FluidSynthOut(SynthSettings settings) : settings_(std::move(settings)) {
    RouteFluidSynthLog();
}

FluidSynthOut::~FluidSynthOut() {
    Close();
}

bool FluidSynthOut::Open() {
    if (synth_) return false;
    if (settings_.soundFont.empty()) return false;

    fluidSettings_ = new_fluid_settings();
    if (!fluidSettings_) return false;
    fluid_settings_setnum(fluidSettings_, "synth.sample-rate", settings_.sampleRate);
    fluid_settings_setnum(fluidSettings_, "synth.gain", settings_.gain);
    // A 150 MB SoundFont then costs only the samples of the programs in use.
    fluid_settings_setint(fluidSettings_, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(fluidSettings_, "audio.period-size", settings_.periodSize);
    fluid_settings_setint(fluidSettings_, "audio.periods", settings_.periods);
    fluid_settings_setint(fluidSettings_, "synth.reverb.active", settings_.reverb ? 1 : 0);
    fluid_settings_setint(fluidSettings_, "synth.chorus.active", settings_.chorus ? 1 : 0);

    synth_ = new_fluid_synth(fluidSettings_);
    if (!synth_ || fluid_synth_sfload(synth_, settings_.soundFont.c_str(), 1) == FLUID_FAILED) {
        qCWarning(lcSynth, "the SoundFont %s did not load: the synthesizer does not start",
                  settings_.soundFont.c_str());
        Close();
        return false;
    }

    for (const auto& driver : settings_.audioDrivers) {
        if (driver == kNoAudioDriver) {
            driverName_ = driver;
            return true;
        }
        fluid_settings_setstr(fluidSettings_, "audio.driver", driver.c_str());
        if (!settings_.audioDevice.empty())
            fluid_settings_setstr(fluidSettings_, ("audio." + driver + ".device").c_str(),
                                  settings_.audioDevice.c_str());
        if (driver == "file" && !settings_.audioFile.empty())
            fluid_settings_setstr(fluidSettings_, "audio.file.name", settings_.audioFile.c_str());
        driver_ = new_fluid_audio_driver(fluidSettings_, synth_);
        if (driver_) {
            qCInfo(lcSynth, "playing through the %s audio driver", driver.c_str());
            driverName_ = driver;
            return true;
        }
        qCWarning(lcSynth, "the %s audio driver did not start", driver.c_str());
    }
    qCWarning(lcSynth, "no audio driver started: the synthesizer does not start");
    Close();
    return false;
}

bool FluidSynthOut::Send(uint32_t word) {
    if (!synth_) return false;
    const int status = word & 0xFF, channel = status & 0x0F;
    const int data1 = (word >> 8) & 0x7F, data2 = (word >> 16) & 0x7F;
    int result = FLUID_FAILED;
    switch (status & 0xF0) {
        case 0x80:
            result = fluid_synth_noteoff(synth_, channel, data1);
            break;
        case 0x90:
            result = fluid_synth_noteon(synth_, channel, data1, data2);
            break;
        case 0xA0:
            result = fluid_synth_key_pressure(synth_, channel, data1, data2);
            break;
        case 0xB0:
            result = fluid_synth_cc(synth_, channel, data1, data2);
            break;
        case 0xC0:
            result = fluid_synth_program_change(synth_, channel, data1);
            break;
        case 0xD0:
            result = fluid_synth_channel_pressure(synth_, channel, data1);
            break;
        case 0xE0:
            result = fluid_synth_pitch_bend(synth_, channel, data1 | data2 << 7);
            break;
    }
    // A note off for a note that is not sounding is no failure of the device.
    return result == FLUID_OK || (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && data2 == 0);
}

bool FluidSynthOut::Reset() {
    if (!synth_) return false;
    const bool sent = MidiOutDevice::Reset();
    return fluid_synth_all_sounds_off(synth_, -1) == FLUID_OK && sent;
}

void FluidSynthOut::Close() {
    // The audio driver calls into the synthesizer, so it goes first.
    if (driver_) delete_fluid_audio_driver(driver_);
    if (synth_) delete_fluid_synth(synth_);
    if (fluidSettings_) delete_fluid_settings(fluidSettings_);
    driver_ = nullptr;
    synth_ = nullptr;
    fluidSettings_ = nullptr;
    driverName_.clear();
}

bool FluidSynthOut::Render(float* left, float* right, int frames) {
    if (!synth_ || driver_) return false;
    return fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1) == FLUID_OK;
}

int FluidSynthOut::ActiveVoices() const {
    return synth_ ? fluid_synth_get_active_voice_count(synth_) : 0;
}

}  // namespace vornic::midi
