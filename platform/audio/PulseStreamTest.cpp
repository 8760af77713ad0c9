// The synthesizer's PulseAudio stream against a real PulseAudio server (a null sink) that each
// test starts for itself, pulling from a source of the test's.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/audio/PulseStream.h"
#include "tests/support/LevelSource.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PulseServer.h"

namespace vornic::audio {
namespace {

using test::LevelSource;
using test::LogCapture;

bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class PulseStreamTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start());
        settings_.sleepAfterSeconds = 0.05;
    }

    test::PulseServer server_;
    StreamSettings settings_;
    LevelSource source_;
};

// The main loop's thread renders: it runs realtime where the process may have it, and the
// thread that started the stream does not.
TEST_F(PulseStreamTest, TheThreadThatRendersRunsRealtime) {
    if (!test::MayRunRealtime()) GTEST_SKIP() << "this process may not run threads realtime";
    auto stream = MakePulseStream(settings_);
    std::string problem;
    ASSERT_TRUE(stream->Start(source_, problem)) << problem;
    source_.sounding = true;
    stream->Wake();
    ASSERT_TRUE(WaitFor([&] { return source_.renders.load() > 10; }));
    EXPECT_TRUE(test::RunsRealtime(source_.thread));
    EXPECT_FALSE(test::RunsRealtime(CurrentThreadId()));
    stream->Stop();
}

// The server running dry under a render that came too late makes the buffer one period longer,
// once, with one line that says so.
TEST_F(PulseStreamTest, ARenderTooLateGrowsTheBufferByOnePeriodOnce) {
    LogCapture log;
    auto stream = MakePulseStream(settings_);
    std::string problem;
    ASSERT_TRUE(stream->Start(source_, problem)) << problem;
    source_.sounding = true;
    stream->Wake();
    ASSERT_TRUE(WaitFor([&] { return source_.renders.load() > 10; }));
    // A busy machine may have made it grow already.
    const int warned = log.Warnings("vornic.synth");

    source_.lateMs = 30;
    ASSERT_TRUE(WaitFor([&] { return log.Warnings("vornic.synth") > warned; }));
    if (warned == 0) {
        EXPECT_EQ(log.Warnings("vornic.synth", "grows to 4 periods (10.7 ms)"), 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(log.Warnings("vornic.synth"), warned + 1) << "once";
    stream->Stop();
}

}  // namespace
}  // namespace vornic::audio
