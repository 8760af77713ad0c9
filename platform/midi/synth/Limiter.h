#pragma once
// Keeps the synthesizer's output below full scale: where a peak would pass the ceiling the gain
// drops at once, then comes back over about a tenth of a second; both channels share the gain.

#include <algorithm>
#include <cmath>

namespace vornic::midi::synth {

class Limiter {
  public:
    static constexpr float kCeiling = 0.89f;  // -1 dBFS: room for the server's resampling

    explicit Limiter(double sampleRate)
        : recover_(static_cast<float>(1.0 - std::exp(-1.0 / (0.1 * sampleRate)))) {}

    // Returns the loudest sample of the block as it came.
    float Apply(float* left, float* right, int stride, int frames) {
        float peak = 0;
        for (int i = 0; i < frames; ++i) {
            float& l = left[i * stride];
            float& r = right[i * stride];
            const float level = std::max(std::fabs(l), std::fabs(r));
            peak = std::max(peak, level);
            if (gain_ == 1.0f && level <= kCeiling) continue;
            gain_ = std::min(1.0f, gain_ + (1.0f - gain_) * recover_);
            if (level * gain_ > kCeiling) gain_ = kCeiling / level;
            l *= gain_;
            r *= gain_;
        }
        return peak;
    }

  private:
    const float recover_;
    float gain_ = 1.0f;
};

}  // namespace vornic::midi::synth
