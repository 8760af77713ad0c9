#pragma once
// The built-in synthesizer's settings, as the device takes them: the program keeps them in its
// settings store and fills this from there.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vornic::midi {

// The audio driver value that plays into no device at all: the synthesizer is rendered by
// whoever holds it (tests, benchmarks).
inline constexpr std::string_view kNoAudioDriver = "none";

struct SynthSettings {
    std::filesystem::path soundFont;  // empty: none found
    // The SoundFont the settings name when that file is not there: soundFont is then the one
    // the search found instead.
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

    // The delay the audio buffers add between a note on and its sound.
    double LatencyMs() const { return 1000.0 * periods * periodSize / sampleRate; }
};

}  // namespace vornic::midi
