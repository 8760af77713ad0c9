#pragma once
// The kinds of audio stream the synthesizer plays through, as a table: one row per kind, by the
// name the AudioDriver setting gives it. A name that no row has is one of FluidSynth's own
// drivers ("alsa", "oss" ...), played through FluidDriverStream.

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/audio/AudioStream.h"
#include "platform/midi/synth/SynthSettings.h"

namespace vornic::midi {

// Makes an audio stream of one kind, by the name the AudioDriver setting gives the kind.
using AudioOutputMaker =
    std::function<std::unique_ptr<audio::AudioStream>(const audio::StreamSettings&)>;
using AudioOutputs = std::map<std::string, AudioOutputMaker, std::less<>>;

namespace synth {

struct StreamKind {
    std::string_view name;
    std::unique_ptr<audio::AudioStream> (*make)(const SynthSettings&);
};

// Vornic's own kinds of stream, and "none".
std::span<const StreamKind> StreamKinds();

// The stream of the kind named: `extra`'s maker of that name first (tests replace kinds so),
// then the table's, then FluidSynth's driver of that name. Null when the kind cannot be made.
std::unique_ptr<audio::AudioStream> MakeStream(std::string_view name, const SynthSettings& s,
                                               const AudioOutputs& extra);

}  // namespace synth
}  // namespace vornic::midi
