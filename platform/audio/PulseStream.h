#pragma once
// A playback stream of the PulseAudio sound server (and of PipeWire's PulseAudio server, which
// speaks the same protocol), on PulseAudio's threaded main loop. It asks for a small buffer, so
// a note is heard within milliseconds, and it corks itself once the source has been silent for
// a while: the server then stops asking for sound and the stream's thread sleeps until the
// next Wake. The thread that renders asks for realtime scheduling; should the server still run
// dry (a busy machine), the buffer grows by a period at a time, up to 16, for the rest of the
// run. When the server goes away, the stream says so, keeps the source's time running while it
// still sounds, and connects again by itself once the server is back.

#include <memory>

#include "platform/audio/AudioStream.h"

namespace vornic::audio {

std::unique_ptr<AudioStream> MakePulseStream(const StreamSettings& settings);

}  // namespace vornic::audio
