/*
 * Turns an output's name and the synthesizer's settings into an audio stream. The name is looked
 * up among the caller's makers, then in a fixed table, and a name neither knows goes to
 * FluidSynth's drivers. Except for "none", which needs no settings, the makers get the settings
 * cut down to what a stream takes.
 */
#include "platform/midi/synth/StreamTable.h"

#include "platform/audio/JackStream.h"
#include "platform/audio/PulseStream.h"
#include "platform/audio/WavFileStream.h"
#include "platform/midi/synth/FluidDriverStream.h"

namespace vornic::midi::synth {

namespace {

audio::StreamSettings StreamSettingsOf(const SynthSettings& s) {
    audio::StreamSettings stream;
    stream.sampleRate = s.sampleRate;
    stream.periodFrames = s.periodSize;
    stream.periods = s.periods;
    stream.device = s.audioDevice;
    return stream;
}

// The "none" output: nothing pulls; whoever holds the device renders by hand.
class NoStream final : public audio::AudioStream {
  public:
    // Succeeds without keeping the source, so this stream never asks it for sound.
    bool Start(audio::RenderSource&, std::string&) override { return true; }
    void Stop() override {}
    void Wake() override {}
    bool Asleep() const override { return false; }
};

std::unique_ptr<audio::AudioStream> MakeNone(const SynthSettings&) {
    return std::make_unique<NoStream>();
}

std::unique_ptr<audio::AudioStream> MakePulse(const SynthSettings& s) {
    return audio::MakePulseStream(StreamSettingsOf(s));
}

std::unique_ptr<audio::AudioStream> MakeJack(const SynthSettings& s) {
    return audio::MakeJackStream(StreamSettingsOf(s));
}

// The file's path is its device.
std::unique_ptr<audio::AudioStream> MakeWavFile(const SynthSettings& s) {
    audio::StreamSettings stream = StreamSettingsOf(s);
    // Replaces the sink name copied from audioDevice, which would otherwise be taken for the path.
    stream.device = s.audioFile;
    return audio::MakeWavFileStream(stream);
}

constexpr StreamKind kKinds[] = {
    {kNoAudioDriver, MakeNone},
    {"pulseaudio", MakePulse},
    {"jack", MakeJack},
    {"file", MakeWavFile},
};

}  // namespace

std::span<const StreamKind> StreamKinds() {
    return kKinds;
}

std::unique_ptr<audio::AudioStream> MakeStream(std::string_view name, const SynthSettings& s,
                                               const AudioOutputs& extra) {
    // A match here ends the search, even when its maker returns null. The map's std::less<> lets a
    // string_view be looked up without building a string.
    if (auto it = extra.find(name); it != extra.end()) return it->second(StreamSettingsOf(s));
    for (const StreamKind& kind : kKinds)
        if (kind.name == name) return kind.make(s);
    return MakeFluidDriverStream(std::string(name), StreamSettingsOf(s));
}

}  // namespace vornic::midi::synth
