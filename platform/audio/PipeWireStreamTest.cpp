// The synthesizer's PipeWire stream against a real PipeWire (daemon, session manager and a null
// sink) that each test starts for itself, pulling from a source of the test's.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/PipeWireStream.h"
#include "tests/support/LevelSource.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PipeWireServer.h"

namespace vornic::audio {
namespace {

using Source = test::LevelSource;
using test::LogCapture;
using test::PipeWireServer;

// Polls `done` until it holds; false after `timeout`.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// What the stream says of the daemon, in order.
struct ServerNews {
    void Listen(AudioStream& stream) {
        stream.SetServerHandler([this](bool back, const std::string& why) {
            std::lock_guard lock(mutex);
            news.push_back(back ? "back" : "away: " + why);
        });
    }
    std::vector<std::string> Get() {
        std::lock_guard lock(mutex);
        return news;
    }
    std::mutex mutex;
    std::vector<std::string> news;
};

class PipeWireStreamTest : public testing::Test {
  protected:
    void SetUp() override { settings_.sleepAfterSeconds = 0.05; }

    PipeWireServer server_;
    StreamSettings settings_;
    Source source_;
};

// Asleep from the start (the node inactive: the graph does not schedule it), a node of the graph
// named as the program with its icon and its small quantum while it sounds, inactive again once
// the source has been silent a while.
TEST_F(PipeWireStreamTest, ItPlaysWhileSomethingSoundsAndIsInactiveOtherwise) {
    ASSERT_TRUE(server_.Start());
    auto stream = MakePipeWireStream(settings_);
    std::string problem;
    ASSERT_TRUE(stream->Start(source_, problem)) << problem;
    EXPECT_EQ(stream->SampleRate(), 48000);
    EXPECT_TRUE(stream->Asleep());
    const QJsonObject props = server_.NodeProperties("Vornic");
    EXPECT_EQ(props["application.name"].toString(), "Vornic");
    EXPECT_EQ(props["application.icon-name"].toString(), "vornic");
    EXPECT_EQ(props["media.name"].toString(), "Vornic Synthesizer");
    EXPECT_EQ(props["node.latency"].toString(), "384/48000") << "three periods of 128";
    ASSERT_TRUE(WaitFor([&] { return server_.NodeState("Vornic") != "running"; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(source_.renders.load(), 0) << "nothing rendered before the first note";

    source_.sounding = true;
    stream->Wake();
    EXPECT_FALSE(stream->Asleep());
    ASSERT_TRUE(WaitFor([&] { return source_.renders.load() >= 20; }));
    EXPECT_EQ(server_.NodeState("Vornic"), "running");
    if (test::MayRunRealtime()) {
        EXPECT_TRUE(test::RunsRealtime(source_.thread)) << "it renders on a realtime thread";
    }
    EXPECT_FALSE(stream->Asleep()) << "it stays awake while the source sounds";

    source_.sounding = false;
    ASSERT_TRUE(WaitFor([&] { return stream->Asleep(); }));
    ASSERT_TRUE(WaitFor([&] { return server_.NodeState("Vornic") != "running"; }))
        << "asleep, the node is not scheduled";
    const int renders = source_.renders.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(source_.renders.load(), renders) << "asleep, it renders nothing";

    // Woken again, it plays again.
    source_.sounding = true;
    stream->Wake();
    ASSERT_TRUE(WaitFor([&] { return source_.renders.load() >= renders + 20; }));

    stream->Stop();
    const int stopped = source_.renders.load();
    stream->Stop();
    stream->Wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(source_.renders.load(), stopped) << "stopped, it renders nothing";
    EXPECT_EQ(server_.NodeState("Vornic"), "") << "the node is gone";
}

// The stream renders at the graph's own rate, whatever the rate asked for: the synthesizer then
// plays at pitch without the graph converting.
class PipeWireRateTest : public testing::TestWithParam<int> {};

TEST_P(PipeWireRateTest, ItRendersAtTheGraphsRate) {
    PipeWireServer server({.rate = GetParam()});
    ASSERT_TRUE(server.Start());
    StreamSettings settings;
    settings.sleepAfterSeconds = 0.05;
    auto stream = MakePipeWireStream(settings);
    Source source;
    std::string problem;
    ASSERT_TRUE(stream->Start(source, problem)) << problem;
    EXPECT_EQ(stream->SampleRate(), GetParam());
    EXPECT_EQ(server.NodeProperties("Vornic")["node.latency"].toString().toStdString(),
              "384/" + std::to_string(GetParam()));
    source.sounding = true;
    stream->Wake();
    // Two seconds of the graph's time are two seconds' worth of frames at its rate (the null
    // sink keeps its rate over time, even on a busy machine): 44.1 and 48 kHz are 9 % apart.
    ASSERT_TRUE(WaitFor([&] { return source.rendered.load() > 0; }));
    const long from = source.rendered.load();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NEAR((source.rendered.load() - from) / seconds, GetParam(), GetParam() * 0.03);
    stream->Stop();
}

INSTANTIATE_TEST_SUITE_P(Rates, PipeWireRateTest, testing::Values(44100, 48000, 96000));

TEST_F(PipeWireStreamTest, ItDoesNotStartWithoutADaemonOrWithoutASoundOutput) {
    auto stream = MakePipeWireStream(settings_);
    std::string problem;
    EXPECT_FALSE(stream->Start(source_, problem));
    EXPECT_EQ(problem.rfind("no PipeWire daemon answers", 0), 0u) << problem;

    PipeWireServer bare({.sink = false});
    ASSERT_TRUE(bare.Start());
    auto silent = MakePipeWireStream(settings_);
    EXPECT_FALSE(silent->Start(source_, problem));
    EXPECT_EQ(problem, "PipeWire has no sound output");
    EXPECT_EQ(source_.renders.load(), 0);
}

// The daemon dies under a sounding source: the stream says so once, the source's time goes on,
// and once the daemon is back the stream says so and plays again.
TEST_F(PipeWireStreamTest, TheDaemonGoesAwayAndComesBack) {
    ASSERT_TRUE(server_.Start());
    auto stream = MakePipeWireStream(settings_);
    ServerNews news;
    news.Listen(*stream);
    std::string problem;
    ASSERT_TRUE(stream->Start(source_, problem)) << problem;
    source_.sounding = true;
    stream->Wake();
    ASSERT_TRUE(WaitFor([&] { return source_.renders.load() > 10; }));

    server_.Kill();
    ASSERT_TRUE(WaitFor([&] { return !news.Get().empty(); }));
    EXPECT_EQ(news.Get(), std::vector<std::string>{"away: the PipeWire daemon went away"});
    const long away = source_.rendered.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(source_.rendered.load(), away) << "the source's time goes on while it sounds";

    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(WaitFor([&] { return news.Get().size() == 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(news.Get().back(), "back");
    ASSERT_TRUE(WaitFor([&] { return server_.NodeState("Vornic") == "running"; }));
    source_.sounding = false;
    ASSERT_TRUE(WaitFor([&] { return stream->Asleep(); }));
    ASSERT_TRUE(WaitFor([&] { return server_.NodeState("Vornic") != "running"; }));
    stream->Stop();
    EXPECT_EQ(news.Get().size(), 2u);
}

// A render that comes too late for its cycle makes the stream ask for twice the latency, once,
// with one line that says so.
TEST_F(PipeWireStreamTest, ARenderTooLateDoublesTheLatencyOnce) {
    ASSERT_TRUE(server_.Start());
    LogCapture log;
    auto stream = MakePipeWireStream(settings_);
    std::string problem;
    ASSERT_TRUE(stream->Start(source_, problem)) << problem;
    source_.sounding = true;
    stream->Wake();
    ASSERT_TRUE(WaitFor([&] { return source_.renders.load() > 10; }));
    auto latency = [&] {
        return server_.NodeProperties("Vornic")["node.latency"].toString().toStdString();
    };
    // A busy machine may have made it grow already.
    const std::string before = latency();
    const int warned = log.Warnings("vornic.synth");
    const std::string after = before == "384/48000" ? "768/48000" : "1536/48000";

    source_.lateMs = 30;
    ASSERT_TRUE(WaitFor([&] { return latency() == after; })) << latency();
    EXPECT_EQ(log.Warnings("vornic.synth", "asks for " +
                                               std::string(after == "768/48000" ? "16.0" : "32.0") +
                                               " ms of latency"),
              1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(log.Warnings("vornic.synth"), warned + 1) << "once";
    stream->Stop();
}

}  // namespace
}  // namespace vornic::audio
