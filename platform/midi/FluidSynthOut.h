#pragma once
// The built-in synthesizer: FluidSynth playing a General MIDI SoundFont through one of its own
// audio drivers. Its settings are values of one registry key (kSynthKey), so vornic-reg can
// change them; every value is optional.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/midi/MidiOutDevice.h"
#include "platform/registry/Registry.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

namespace vornic::midi {

inline constexpr std::string_view kSynthDeviceName = "Vornic Synthesizer";
inline constexpr std::string_view kSynthKey = "Software\\Brennow Software\\Vornic\\Synth";

// The audio driver value that plays into no device at all: the synthesizer is rendered by
// whoever holds it (tests, benchmarks).
inline constexpr std::string_view kNoAudioDriver = "none";

struct SynthSettings {
    std::filesystem::path soundFont;  // empty: none found
    // Tried in order until one starts.
    std::vector<std::string> audioDrivers = {"pulseaudio", "alsa", "jack"};
    std::string audioDevice;  // the driver's own device name; empty: its default
    std::string audioFile;    // the WAV the "file" driver writes; empty: FluidSynth's default
    double sampleRate = 48000;
    int periodSize = 128;  // frames per audio buffer
    int periods = 3;       // buffers queued towards the sound card
    double gain = 0.4;     // a five-note chord at velocity 127 stays below full scale
    // The effects are off unless asked for: their echo would ring on after a reset.
    bool reverb = false;
    bool chorus = false;

    // The settings of the user's store, with these defaults for values that are missing or
    // do not convert.
    static SynthSettings Read(registry::Registry& reg,
                              const std::vector<std::filesystem::path>& soundFontFolders);
    // The delay the audio buffers add between a note on and its sound.
    double LatencyMs() const { return 1000.0 * periods * periodSize / sampleRate; }
};

// Where SoundFonts are looked for, in order.
std::vector<std::filesystem::path> DefaultSoundFontFolders();
// The first SoundFont: "default-GM.sf2" of a folder before its other .sf2 files (by name),
// earlier folders first. Empty when there is none.
std::filesystem::path FindSoundFont(const std::vector<std::filesystem::path>& folders);

class FluidSynthOut : public MidiOutDevice {
  public:
    explicit FluidSynthOut(SynthSettings settings);
    ~FluidSynthOut() override;

    const std::string& Name() const override { return name_; }
    // Loads the SoundFont and starts the first audio driver that works.
    bool Open() override;
    bool Send(uint32_t word) override;
    // The reset's 32 messages, then every voice is cut at once.
    bool Reset() override;
    void Close() override;

    // Renders frames of stereo output into two buffers; only with the "none" audio driver.
    bool Render(float* left, float* right, int frames);
    int ActiveVoices() const;
    // The audio driver that started ("none" when rendering by hand); empty when closed.
    const std::string& AudioDriver() const { return driverName_; }
    const SynthSettings& Settings() const { return settings_; }

  private:
    SynthSettings settings_;
    std::string name_{kSynthDeviceName};
    _fluid_hashtable_t* fluidSettings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    _fluid_audio_driver_t* driver_ = nullptr;
    std::string driverName_;
};

}  // namespace vornic::midi
