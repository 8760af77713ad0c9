#pragma once
// The synthesizer's sound on Vornic's JACK client: two audio ports, out_L and out_R, connected
// to the system's playback ports when the server has any. The sound is rendered in JACK's
// process callback, a period at a time; while the source is silent the callback hands back
// silence without rendering. When the server stops the stream plays no more and reports the
// loss: it does not come back by itself, the synthesizer fails as a device whose server went.

#include <memory>

#include "platform/audio/AudioStream.h"

namespace vornic::audio {

inline constexpr const char* kJackLeftPort = "out_L";
inline constexpr const char* kJackRightPort = "out_R";

std::unique_ptr<AudioStream> MakeJackStream(const StreamSettings& settings);

}  // namespace vornic::audio
