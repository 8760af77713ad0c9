#pragma once
// The messages of FluidSynth and of the sound libraries under its drivers (JACK, ALSA) go to
// the "vornic.synth" category instead of standard error. While an audio output is being
// started, FluidSynth's errors on that thread are kept instead, so the start can say in one
// line of its own why each output it tried did not start.

#include <string>
#include <vector>

namespace vornic::midi {

// Once per process; safe to call again.
void RouteSynthLibraryLogs();

// FluidSynth's errors on this thread while it lives (nested captures keep to the innermost).
class SynthErrorCapture {
  public:
    SynthErrorCapture();
    ~SynthErrorCapture();
    SynthErrorCapture(const SynthErrorCapture&) = delete;
    SynthErrorCapture& operator=(const SynthErrorCapture&) = delete;

    // The errors kept, joined; empty when there were none.
    std::string Text() const;
    void Keep(std::string error) { errors_.push_back(std::move(error)); }

  private:
    std::vector<std::string> errors_;
    SynthErrorCapture* outer_;
};

}  // namespace vornic::midi
