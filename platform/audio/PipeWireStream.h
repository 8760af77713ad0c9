#pragma once
// A playback stream of the PipeWire daemon itself (no PulseAudio server between): a node of the
// graph that asks for a small latency (the periods asked for, 3 x 128 frames: PipeWire then runs
// cycles of 256) and renders at the graph's own rate, in PipeWire's realtime thread. It starts
// only when the graph has a sound output to link it to. Once the source has been silent for a
// while the stream goes inactive: the graph stops scheduling it, and may suspend the output,
// until the next Wake. A render that comes too late for its cycle, or past its middle (a busy
// machine), doubles the latency asked for, up to 1536 frames, for the rest of the run. When the
// daemon goes away, the stream says so, keeps the source's time running while it still sounds,
// and connects again by itself once the daemon is back.

#include <memory>

#include "platform/audio/AudioStream.h"

namespace vornic::audio {

// The most the latency asked for grows to after shortages: 32 ms at 48 kHz, cycles of 1024.
inline constexpr int kPipeWireMostLatency = 1536;

std::unique_ptr<AudioStream> MakePipeWireStream(const StreamSettings& settings);

}  // namespace vornic::audio
