#include <gtest/gtest.h>

#include <vector>

#include "platform/midi/synth/Limiter.h"

namespace vornic::midi::synth {
namespace {

constexpr double kRate = 48000;
constexpr float kCeiling = Limiter::kCeiling;

// Blocks of a constant level on both channels, run through one limiter in order; the level of
// the last sample of each block as it left.
struct Step {
    float left, right;
    double seconds;
};
std::vector<std::pair<float, float>> Through(Limiter& limiter, const std::vector<Step>& steps) {
    std::vector<std::pair<float, float>> out;
    for (const Step& s : steps) {
        const int frames = static_cast<int>(s.seconds * kRate);
        std::vector<float> left(frames, s.left), right(frames, s.right);
        limiter.Apply(left.data(), right.data(), 1, frames);
        out.emplace_back(left.back(), right.back());
    }
    return out;
}

TEST(Limiter, QuietSoundPassesAsItIsAndAPeakIsHeldAtTheCeiling) {
    struct Case {
        const char* what;
        float level;
        float expected;
    };
    const Case cases[] = {
        {"quiet", 0.25f, 0.25f},
        {"at the ceiling", kCeiling, kCeiling},
        {"above it", 1.5f, kCeiling},
        {"far above it, negative", -8.0f, -kCeiling},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Limiter limiter(kRate);
        std::vector<float> left(64, c.level), right(64, c.level / 2);
        const float peak = limiter.Apply(left.data(), right.data(), 1, 64);
        EXPECT_FLOAT_EQ(peak, std::fabs(c.level)) << "the peak as it came";
        for (float v : left) EXPECT_NEAR(v, c.expected, 1e-6f);
        // The right channel takes the left's gain: the stereo picture stays.
        for (float v : right) EXPECT_NEAR(v, c.expected / 2, 1e-6f);
    }
}

TEST(Limiter, TheGainComesBackOverATenthOfASecondAfterAPeak) {
    Limiter limiter(kRate);
    // A peak of twice the ceiling halves the gain; a quiet sound after it comes back to its own
    // level: about 63 % of the way after 0.1 s, all of it after 0.6 s.
    const float quiet = 0.1f;
    const auto out =
        Through(limiter, {{2 * kCeiling, 0, 0.01}, {quiet, quiet, 0.1}, {quiet, quiet, 0.5}});
    EXPECT_NEAR(out[0].first, kCeiling, 1e-6f);
    const float halfway = quiet * (0.5f + 0.5f * 0.632f);
    EXPECT_NEAR(out[1].first, halfway, 0.01f * quiet);
    EXPECT_NEAR(out[2].first, quiet, 0.01f * quiet);
}

// Samples are taken at the stride: interleaved buffers are limited in place, frame by frame.
TEST(Limiter, InterleavedFramesAreLimitedAtTheirStride) {
    Limiter limiter(kRate);
    std::vector<float> frames = {2.0f, 0.5f, 0.1f, 0.1f};  // L R L R
    limiter.Apply(&frames[0], &frames[1], 2, 2);
    EXPECT_NEAR(frames[0], kCeiling, 1e-6f);
    EXPECT_NEAR(frames[1], 0.5f * kCeiling / 2.0f, 1e-6f);
    EXPECT_LT(frames[2], 0.1f) << "the gain is still down one frame later";
}

}  // namespace
}  // namespace vornic::midi::synth
