#pragma once
// The built-in synthesizer's settings: values of one registry key (kSynthKey), so vornic-reg can
// change them; every value is optional.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace vornic::midi {

inline constexpr std::string_view kSynthKey = "Software\\Brennow Software\\Vornic\\Synth";

// The audio driver value that plays into no device at all: the synthesizer is rendered by
// whoever holds it (tests, benchmarks).
inline constexpr std::string_view kNoAudioDriver = "none";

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
    // The delay the audio buffers add between a note on and its sound.
    double LatencyMs() const { return 1000.0 * periods * periodSize / sampleRate; }
};

}  // namespace vornic::midi
