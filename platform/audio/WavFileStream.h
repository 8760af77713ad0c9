#pragma once
// A stream into a WAV file (16-bit stereo PCM), written in real time as a sound card would play
// it: for machines without sound (the headless demo, tests). The file's header is brought up to
// date with every period, so the file plays whenever it is read, even after a kill.

#include <filesystem>
#include <memory>

#include "platform/audio/AudioStream.h"

namespace vornic::audio {

// `settings.device` is the file; empty: "vornic.wav" in the current folder.
std::unique_ptr<AudioStream> MakeWavFileStream(const StreamSettings& settings);

}  // namespace vornic::audio
