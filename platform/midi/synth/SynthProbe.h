#pragma once
// What tests and benchmarks ask of a built-in synthesizer besides playing it: whether its start
// has ended, its sound rendered by hand, its voices and programs, the audio output it chose and
// the threads still running. The program itself never asks these.

#include <chrono>
#include <optional>
#include <string>

#include "platform/midi/synth/FluidSynthOut.h"

namespace vornic::midi {

class SynthProbe {
  public:
    explicit SynthProbe(FluidSynthOut& synth) : synth_(synth) {}

    // Waits until the start has ended; true when the synthesizer is ready.
    bool WaitUntilReady(std::chrono::milliseconds timeout) const;
    // Renders frames of stereo output into two buffers once every message sent so far has been
    // played; only with the "none" audio output, once ready.
    bool Render(float* left, float* right, int frames);
    // These two also wait for the messages sent so far. Exact when rendering by hand.
    int ActiveVoices() const;
    // The program that a channel plays (-1 before the synthesizer is ready or when the channel
    // has none yet).
    int ChannelProgram(int channel) const;
    // The preset a channel plays (its SoundFont's bank and program, and its name); nothing
    // before the synthesizer is ready or before the channel has a program.
    std::optional<SoundFontPreset> ChannelPreset(int channel) const;
    // The audio output that started ("none" when rendering by hand); empty until ready.
    std::string AudioDriver() const;

    // Threads of synthesizers still running in this process: each open device's own, and the
    // workers of SoundFont changes and of closed devices that have not ended yet.
    static int RunningWorkers();

  private:
    FluidSynthOut& synth_;
};

}  // namespace vornic::midi
