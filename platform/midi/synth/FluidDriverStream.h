#pragma once
// FluidSynth's own audio drivers (alsa, jack, oss: those that take a callback) as a stream: the
// driver's thread pulls the synthesizer's sound through the render source, so these drivers
// get the same mixing and limiting as Vornic's own streams. They cannot pause: while asleep the
// callback hands back silence without rendering.

#include <memory>
#include <string>

#include "platform/audio/AudioStream.h"

namespace vornic::midi {

std::unique_ptr<audio::AudioStream> MakeFluidDriverStream(const std::string& driver,
                                                          const audio::StreamSettings& settings);

}  // namespace vornic::midi
