#pragma once
// The built-in synthesizer: FluidSynth playing a General MIDI SoundFont through an audio stream
// (platform/audio: the sound server's stream, a WAV file, or one of FluidSynth's own drivers).
// Its settings are values of one registry key (kSynthKey), so vornic-reg can change them; every
// value is optional.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioStream.h"
#include "platform/midi/MidiOutDevice.h"
#include "platform/registry/Registry.h"

class QObject;

namespace vornic::midi {

inline constexpr std::string_view kSynthDeviceName = "Vornic Synthesizer";
inline constexpr std::string_view kSynthKey = "Software\\Brennow Software\\Vornic\\Synth";

// The audio driver value that plays into no device at all: the synthesizer is rendered by
// whoever holds it (tests, benchmarks).
inline constexpr std::string_view kNoAudioDriver = "none";

// Makes an audio stream of one kind, by the name the AudioDriver setting gives the kind.
using AudioOutputMaker =
    std::function<std::unique_ptr<audio::AudioStream>(const audio::StreamSettings&)>;
using AudioOutputs = std::map<std::string, AudioOutputMaker, std::less<>>;

struct SynthSettings {
    std::filesystem::path soundFont;  // empty: none found
    // The SoundFont the store names when that file is not there: soundFont is then the one the
    // search found instead.
    std::filesystem::path missingSoundFont;
    // Tried in order until one starts: "pulseaudio" (Vornic's own stream to the sound server),
    // "jack" (the ports out_L and out_R of Vornic's JACK client), "file" (a WAV written in real
    // time), "none", or another of FluidSynth's drivers ("alsa", "oss").
    std::vector<std::string> audioDrivers = {"pulseaudio", "alsa", "jack"};
    std::string audioDevice;  // the output's own device (sink) name; empty: its default
    std::string audioFile;    // the WAV the "file" output writes; empty: vornic.wav
    double sampleRate = 48000;
    int periodSize = 128;  // frames asked for at a time
    int periods = 3;       // periods queued towards the sound card
    // FluidSynth's master gain: a single note about as loud as in other players (a limiter
    // keeps loud chords below full scale).
    double gain = 2.0;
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
    // The same, with the folders searched already: `found` is what FindSoundFont found there.
    static SynthSettings ReadSearched(registry::Registry& reg, const std::filesystem::path& found);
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

// The synthesizer runs on a thread of its own, so the window never waits for it: Open checks
// the SoundFont's header and returns at once; the device's thread creates FluidSynth, loads the
// SoundFont, starts the first audio output that works and then plays every message sent to
// the device, in order. Send only queues a message: a program change whose samples take a
// moment to load holds the messages after it (a key pressed meanwhile sounds, with the new
// instrument, the moment it has loaded), and the window's thread never waits for it nor for the
// audio. A start that fails is reported through the failure callback of MidiOutDevice, on the
// thread that opened the device.
//
// One thread (the one that opened it) calls the device; the device's thread, the workers and
// the audio thread meet it only under short locks.
class FluidSynthOut : public MidiOutDevice {
  public:
    enum class State { Closed, Starting, Ready, Failed };
    // The end of a SoundFont change: ok, or why it failed (the old SoundFont then plays on).
    using ChangeDone = std::function<void(bool ok, const std::string& problem)>;

    // `outputs` adds kinds of audio output to the built-in ones, or replaces them (tests).
    explicit FluidSynthOut(SynthSettings settings, AudioOutputs outputs = {});
    ~FluidSynthOut() override;

    const std::string& Name() const override { return name_; }
    // False when the SoundFont is missing, unreadable or no SoundFont at all; otherwise the start
    // goes on on a worker.
    bool Open() override;
    // Queued for the device's thread, which plays it once the synthesizer is ready; false once
    // the start failed or when closed.
    bool Send(uint32_t word) override;
    // The reset's 32 messages, then every voice is cut at once.
    bool Reset() override;
    // Stops the audio output (no longer than a render takes) and never waits for the device's
    // thread or a worker: they drop what they built and end by themselves.
    void Close() override;

    State CurrentState() const;
    bool Started() const override { return CurrentState() == State::Ready; }
    // Waits until the start has ended; true when the synthesizer is ready (tests, benchmarks).
    bool WaitUntilReady(std::chrono::milliseconds timeout) const;

    // Loads another SoundFont on a worker while the current one plays on, messages and all. When
    // it has loaded, the new one takes over between two messages: every channel gets its
    // program again, sounding notes stop, the audio output plays on. When it does not load, the
    // old one stays (the device logs nothing: `done` gets the reason, for the caller to tell).
    // `done` runs on the opening thread either way, and the change is under way
    // until it has run. False (and `done` never runs) unless the synthesizer is ready and no
    // change is under way.
    bool ChangeSoundFont(const std::filesystem::path& soundFont, ChangeDone done);
    // The SoundFont that plays now (or is loading at the start).
    std::filesystem::path SoundFont() const;

    // Renders frames of stereo output into two buffers once every message sent so far has been
    // played; only with the "none" audio output, once ready.
    bool Render(float* left, float* right, int frames);
    // These two also wait for the messages sent so far. Exact when rendering by hand.
    int ActiveVoices() const;
    // The program that a channel plays (-1 before the synthesizer is ready or when the channel
    // has none yet).
    int ChannelProgram(int channel) const;
    // The audio output that started ("none" when rendering by hand); empty until ready.
    std::string AudioDriver() const;
    const SynthSettings& Settings() const { return settings_; }

    // Threads of synthesizers still running in this process: each open device's own, and the
    // workers of SoundFont changes and of closed devices that have not ended yet.
    static int RunningWorkers();

  private:
    struct Engine;
    struct Shared;
    struct Swap;
    class Renderer;
    static std::unique_ptr<Engine> LoadEngine(const SynthSettings& s,
                                              const std::filesystem::path& soundFont,
                                              std::string& problem);
    static void Run(std::shared_ptr<Shared> shared, SynthSettings settings, AudioOutputs outputs,
                    uint64_t generation, FluidSynthOut* self);
    static void Play(Shared& shared, Renderer& renderer, std::unique_ptr<Engine>& engine,
                     uint64_t generation);
    static std::shared_ptr<audio::AudioStream> StartOutput(
        Shared& shared, Renderer& renderer, const SynthSettings& settings,
        const AudioOutputs& outputs, uint64_t generation,
        const audio::AudioStream::LossHandler& lost, std::string& name, std::string& problem);
    // Until every message sent so far has been played; false unless ready.
    bool WaitPlayed() const;
    // What renders, once every message sent so far has been played; null unless ready.
    std::shared_ptr<Renderer> PlayedRenderer() const;

    SynthSettings settings_;
    AudioOutputs outputs_;
    std::string name_{kSynthDeviceName};
    std::shared_ptr<Shared> shared_;
    // Where the workers' results are delivered: the thread that made the device.
    std::unique_ptr<QObject> context_;
};

}  // namespace vornic::midi
