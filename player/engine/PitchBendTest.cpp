#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "player/engine/MidiMessages.h"
#include "player/engine/PitchBend.h"
#include "tests/support/EnginePlayer.h"

namespace vornic {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

struct Sent {
    nanoseconds at;
    int value;
};

// The bend on the engine's memory device, its timer fired by hand, each bend message written
// down with the time it went out.
class PitchBendTest : public testing::Test {
  protected:
    PitchBendTest() : p(testing::UnitTest::GetInstance()->current_test_info()->name()) {
        p.device->onSend = [this](uint32_t word) {
            if ((word & 0xF0) == kPitchBendStatus)
                sent.push_back(
                    {p.clock.now, int((word >> 8) & 0x7F) | int((word >> 16) & 0x7F) << 7});
        };
        start = p.clock.now;
    }

    // Fires the timer's wish `late` after its time (the window system's timers are late).
    void Fire(nanoseconds late) {
        p.clock.now = std::max(p.clock.now, *p.timer.when + late);
        auto due = std::move(p.timer.due);
        p.timer.when.reset();
        due();
    }
    // Fires every wish until there is none left.
    void Run(nanoseconds late = 0ns) {
        for (int i = 0; p.timer.when && i < 10000; ++i) Fire(late);
    }
    // Moves the clock on by `by`, firing the wishes that fall due on the way.
    void Advance(nanoseconds by) {
        const nanoseconds end = p.clock.now + by;
        while (p.timer.when && *p.timer.when <= end) Fire(0ns);
        p.clock.now = end;
    }

    // No two messages closer than the spacing.
    void ExpectSpaced() const {
        for (size_t i = 1; i < sent.size(); ++i)
            EXPECT_GE(sent[i].at - sent[i - 1].at, PitchBend::kSpacing) << "message " << i;
    }

    test::EnginePlayer p;
    PitchBend bend{p.out, p.clock, p.timer};
    std::vector<Sent> sent;
    nanoseconds start;
};

// A key held past the glide and let go: up to the top in about 100 ms, back down to exactly
// the centre, never two messages within 5 ms, however late the timer wakes.
TEST_F(PitchBendTest, AHeldKeyGlidesToTheTopAndSpringsBackToTheCentre) {
    for (const nanoseconds late : {0ns, nanoseconds(1ms), nanoseconds(7ms)}) {
        SCOPED_TRACE(late.count());
        sent.clear();
        start = p.clock.now;
        bend.Push(+1, true);
        Run(late);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().value, kPitchBendTop);
        EXPECT_LE(sent.back().at - start, PitchBend::kGlide + PitchBend::kSpacing + late);
        EXPECT_LE(sent.size(), size_t(PitchBend::kGlide / PitchBend::kSpacing));
        EXPECT_GE(sent.size(), size_t(PitchBend::kGlide / (PitchBend::kSpacing + late)) - 1);
        for (size_t i = 1; i < sent.size(); ++i) EXPECT_GT(sent[i].value, sent[i - 1].value);
        const size_t top = sent.size();

        bend.Push(+1, false);
        Run(late);
        ASSERT_GT(sent.size(), top);
        EXPECT_EQ(sent.back().value, kPitchBendCentre);
        for (size_t i = top + 1; i < sent.size(); ++i) EXPECT_LT(sent[i].value, sent[i - 1].value);
        ExpectSpaced();
        EXPECT_TRUE(bend.AtRest());
        EXPECT_FALSE(p.timer.when) << "nothing left to wake for";
    }
}

// Down the other way, and a tap shorter than the glide: it turns back halfway and still ends
// on the centre itself.
TEST_F(PitchBendTest, ATapTurnsBackHalfwayAndEndsOnTheCentre) {
    bend.Push(-1, true);
    Advance(32ms);
    ASSERT_FALSE(sent.empty());
    EXPECT_LT(sent.back().value, kPitchBendCentre);
    EXPECT_GT(sent.back().value, 0);
    bend.Push(-1, false);
    Run();
    EXPECT_EQ(sent.back().value, kPitchBendCentre);
    ExpectSpaced();
    for (const Sent& s : sent) EXPECT_LE(s.value, kPitchBendCentre);
}

// Up and down held together hold the centre: nothing goes out.
TEST_F(PitchBendTest, UpAndDownTogetherCancelOut) {
    bend.Push(+1, true);
    bend.Push(-1, true);
    Run();
    EXPECT_TRUE(sent.empty());
    bend.Push(-1, false);
    Run();
    EXPECT_EQ(sent.back().value, kPitchBendTop);
}

// The wheel: each notch a quarter of a full bend, no further than the top; once it stops
// turning it springs back.
TEST_F(PitchBendTest, TheWheelTurnsNotchByNotchAndSpringsBackWhenItStops) {
    bend.Turn(120);
    EXPECT_EQ(bend.Target(), kPitchBendCentre + PitchBend::kNotch);
    Advance(60ms);
    EXPECT_EQ(sent.back().value, kPitchBendCentre + PitchBend::kNotch);
    for (int i = 0; i < 6; ++i) bend.Turn(120);
    EXPECT_EQ(bend.Target(), kPitchBendTop);
    Advance(PitchBend::kWheelRest - 10ms);
    EXPECT_EQ(sent.back().value, kPitchBendTop);
    // Turned back, it answers at once: the wheel never holds more than a full bend.
    bend.Turn(-120);
    EXPECT_EQ(bend.Target(), kPitchBendCentre + kPitchBendCentre - PitchBend::kNotch);
    Run();
    EXPECT_EQ(sent.back().value, kPitchBendCentre);
    EXPECT_GE(sent.back().at - start, PitchBend::kWheelRest);
    ExpectSpaced();
}

// A reset comes while the bend is up: the centre goes out at once, and the timer's wish that
// was still open sends nothing more; nor does a centre that is centred already.
TEST_F(PitchBendTest, ToCentreSendsTheCentreAtOnceAndLeavesNothingBehind) {
    bend.Push(+1, true);
    Advance(40ms);
    ASSERT_GT(sent.back().value, kPitchBendCentre);
    bend.ToCentre();
    EXPECT_EQ(sent.back().value, kPitchBendCentre);
    EXPECT_EQ(sent.back().at, p.clock.now);
    const size_t after = sent.size();
    Run();
    bend.ToCentre();
    EXPECT_EQ(sent.size(), after);
    // The key that was held counts as let go: its repeats are the keyboard's to ignore.
    EXPECT_EQ(bend.Target(), kPitchBendCentre);
}

// Through the output like every message: on the chosen channel, low seven bits first.
TEST_F(PitchBendTest, BendsGoOutOnTheChosenChannel) {
    p.state.Channel = 9;
    bend.Push(+1, true);
    Run();
    ASSERT_FALSE(p.device->messages.empty());
    EXPECT_EQ(p.device->messages.back(), 0xE9u | 0x7Fu << 8 | 0x7Fu << 16);
    EXPECT_EQ(PitchBendMessage(kPitchBendCentre), 0x004000E0u);
}

}  // namespace
}  // namespace vornic
