#pragma once
// The built-in synthesizer: FluidSynth playing a General MIDI SoundFont through one of its own
// audio drivers. Its settings are values of one registry key (kSynthKey), so vornic-reg can
// change them; every value is optional.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/midi/MidiOutDevice.h"
#include "platform/registry/Registry.h"

class QObject;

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
    // Voices at once: a five-note chord of stereo samples takes ten, and a note's release goes
    // on sounding after it. Past the limit FluidSynth ends the quietest voice.
    int polyphony = 128;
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

// What makes a file a SoundFont that FluidSynth can load: a RIFF file of form "sfbk" (SoundFont 2
// and 3) or "DLS ". Empty when it is one; otherwise why not, in words for the user ("it is not
// a SoundFont").
std::string SoundFontProblem(const std::filesystem::path& file);

// The synthesizer starts on a worker thread, so the window never waits for it: Open checks the
// SoundFont's header and returns at once; the worker creates FluidSynth, loads the SoundFont and
// starts the first audio driver that works. Messages sent meanwhile are held and played, in
// order, the moment it is ready. A start that fails on the worker is reported through the
// failure callback of MidiOutDevice, on the thread that opened the device.
//
// One thread (the one that opened it) calls the device; the worker and the audio thread only
// meet it under its lock.
class FluidSynthOut : public MidiOutDevice {
  public:
    enum class State { Closed, Starting, Ready, Failed };
    // The end of a SoundFont change: ok, or why it failed (the old SoundFont then plays on).
    using ChangeDone = std::function<void(bool ok, const std::string& problem)>;

    explicit FluidSynthOut(SynthSettings settings);
    ~FluidSynthOut() override;

    const std::string& Name() const override { return name_; }
    // False when the SoundFont is missing, unreadable or no SoundFont at all; otherwise the start
    // goes on on a worker.
    bool Open() override;
    // Held while the synthesizer starts, played at once when it is ready; false once it failed
    // or when closed.
    bool Send(uint32_t word) override;
    // The reset's 32 messages, then every voice is cut at once (held in order while starting).
    bool Reset() override;
    // Never waits for a worker: one that still runs drops what it built and ends by itself.
    void Close() override;

    State CurrentState() const;
    bool Started() const override { return CurrentState() == State::Ready; }
    // Waits until the start has ended; true when the synthesizer is ready (tests, benchmarks).
    bool WaitUntilReady(std::chrono::milliseconds timeout) const;

    // Loads another SoundFont on a worker while the current one plays on. When it has loaded,
    // the new one takes over: every channel gets its program again, sounding notes stop. When
    // it does not load, the old one stays. `done` runs on the opening thread either way. False
    // (and `done` never runs) unless the synthesizer is ready and no change is under way.
    bool ChangeSoundFont(const std::filesystem::path& soundFont, ChangeDone done);
    // The SoundFont that plays now (or is loading at the start).
    std::filesystem::path SoundFont() const;

    // Renders frames of stereo output into two buffers; only with the "none" audio driver, once
    // ready.
    bool Render(float* left, float* right, int frames);
    int ActiveVoices() const;
    // The program that a channel plays (-1 before the synthesizer is ready or when the channel
    // has none yet).
    int ChannelProgram(int channel) const;
    // The audio driver that started ("none" when rendering by hand); empty until ready.
    std::string AudioDriver() const;
    const SynthSettings& Settings() const { return settings_; }

    // Workers still running in this process, those of closed devices included.
    static int RunningWorkers();

  private:
    struct Engine;
    struct Shared;
    static std::unique_ptr<Engine> LoadEngine(const SynthSettings& s,
                                              const std::filesystem::path& soundFont,
                                              std::string& problem);

    SynthSettings settings_;
    std::string name_{kSynthDeviceName};
    std::shared_ptr<Shared> shared_;
    // Where the workers' results are delivered: the thread that made the device.
    std::unique_ptr<QObject> context_;
};

}  // namespace vornic::midi
