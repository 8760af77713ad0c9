// The synthesizer's JACK stream against a real JACK server (jackd with its dummy driver) that
// each test starts for itself, pulling from a source of the test's.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <string>
#include <vector>

#include "platform/audio/JackStream.h"
#include "platform/jack/JackClient.h"
#include "tests/support/JackServer.h"

namespace vornic::audio {
namespace {

using test::JackServer;
using test::WaitFor;

// Built on the first call and shared by every test after it, since Qt allows one application
// object per process. It is never deleted, so it outlives each test's stream.
QCoreApplication& CoreApp() {
    // QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so these
    // are static rather than locals of the call.
    static int argc = 1;
    static char name[] = "jack_stream_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Plays a constant level while `sounding`, silence otherwise, and counts its renders.
class Source final : public RenderSource {
  public:
    // The stride lets one loop fill two separate buffers (stride 1) or interleaved frames: with
    // stride 2 and right = left + 1, frame 3 lands in samples 6 and 7.
    bool Render(float* left, float* right, int stride, int frames) override {
        const float level = sounding.load() ? 0.5f : 0.0f;
        for (int i = 0; i < frames; ++i) left[i * stride] = right[i * stride] = level;
        renders.fetch_add(1);
        return sounding.load();
    }
    // Both are atomic because the tests set and read them from their own thread while JACK's
    // callback renders.
    std::atomic<bool> sounding{false};
    std::atomic<int> renders{0};
};

// JACK hands back a null-ended array, or null for a port with no connections, which gives an empty
// vector here. The names are copied before the array is freed with jack_free.
std::vector<std::string> Connections(jack_client_t* client, const char* port) {
    std::vector<std::string> names;
    if (const char** list =
            jack_port_get_all_connections(client, jack_port_by_name(client, port))) {
        for (const char** p = list; *p; ++p) names.emplace_back(*p);
        jack_free(list);
    }
    return names;
}

class JackStreamTest : public testing::Test {
  protected:
    // The server must run before the client can get in, and a failed ASSERT here keeps the test
    // body from running. The rate is the server's own because the stream refuses any other; at 48
    // kHz, 0.05 s of silence is 2400 frames.
    void SetUp() override {
        CoreApp();
        ASSERT_TRUE(server_.Start()) << "jackd did not start";
        ASSERT_TRUE(test::WaitForVornic()) << "Vornic's client did not get in";
        settings_.sampleRate = JackServer::kRate;
        settings_.sleepAfterSeconds = 0.05;
    }

    // Returns once `periods` more periods of the client have run.
    bool Periods(int periods) {
        auto client = jack::JackClient::Acquire();
        if (!client) return false;
        // The target is relative to the count now: from 100, ten periods more means waiting for
        // 110. Counting periods rather than sleeping proves that the callback really ran.
        const uint64_t from = client->Times().periods;
        return WaitFor([&] { return client->Times().periods >= from + periods; });
    }

    // The stream is a local of each test body, so it is gone before the source it pulls from and
    // the server.
    JackServer server_;
    StreamSettings settings_;
    Source source_;
};

// Asleep from the start until something is played, awake while it sounds, asleep again once it
// has been silent a while: a synthesizer left open renders nothing.
TEST_F(JackStreamTest, ItsPortsGoToThePlaybackAndItRendersOnlyWhileSomethingSounds) {
    auto stream = MakeJackStream(settings_);
    std::string problem;
    ASSERT_TRUE(stream->Start(source_, problem)) << problem;
    auto client = jack::JackClient::Acquire();
    ASSERT_TRUE(client);
    const std::string name = client->Name();
    EXPECT_EQ(Connections(client->Handle(), (name + ":out_L").c_str()),
              std::vector<std::string>{"system:playback_1"});
    EXPECT_EQ(Connections(client->Handle(), (name + ":out_R").c_str()),
              std::vector<std::string>{"system:playback_2"});

    // Without periods that have passed, a count of zero renders would prove nothing.
    ASSERT_TRUE(Periods(10));
    EXPECT_TRUE(stream->Asleep());
    EXPECT_EQ(source_.renders.load(), 0) << "nothing rendered before the first note";

    // Set before the wake, so the first period rendered already finds a sounding source.
    source_.sounding = true;
    stream->Wake();
    EXPECT_FALSE(stream->Asleep());
    ASSERT_TRUE(WaitFor([&] { return source_.renders.load() >= 10; }));
    EXPECT_FALSE(stream->Asleep()) << "it stays awake while the source sounds";

    source_.sounding = false;
    ASSERT_TRUE(WaitFor([&] { return stream->Asleep(); }));
    const int renders = source_.renders.load();
    ASSERT_TRUE(Periods(20));
    EXPECT_EQ(source_.renders.load(), renders) << "asleep, it renders nothing";

    stream->Stop();
    // A second stop must do no harm.
    stream->Stop();
    // jack_get_ports returns null when no name matches. The test's own hold on the client keeps
    // the handle usable after the stream has stopped.
    EXPECT_TRUE(WaitFor([&] {
        const auto ports = jack_get_ports(client->Handle(), (name + ":out_").c_str(), nullptr, 0);
        jack_free(ports);
        return ports == nullptr;
    })) << "the ports are given back";
}

TEST_F(JackStreamTest, AnotherRateThanTheServersIsRefusedWithBothRates) {
    settings_.sampleRate = 44100;
    auto stream = MakeJackStream(settings_);
    std::string problem;
    EXPECT_FALSE(stream->Start(source_, problem));
    EXPECT_NE(problem.find("48000"), std::string::npos) << problem;
    EXPECT_NE(problem.find("44100"), std::string::npos) << problem;
    auto client = jack::JackClient::Acquire();
    ASSERT_TRUE(client);
    // The pattern matches anywhere in a port's full name; the system's playback ports do not
    // contain it.
    const auto ports = jack_get_ports(client->Handle(), "out_", nullptr, 0);
    EXPECT_EQ(ports, nullptr) << "no port is left behind";
    if (ports) jack_free(ports);
}

TEST_F(JackStreamTest, WithoutAServerItDoesNotStart) {
    server_.Stop();
    auto stream = MakeJackStream(settings_);
    std::string problem;
    EXPECT_FALSE(stream->Start(source_, problem));
    EXPECT_EQ(problem, "no JACK server answers");
}

// The server stopping is a loss, told once, even to a holder whose stream has stopped since.
TEST_F(JackStreamTest, TheServerStoppingIsALossToldOnce) {
    auto stream = MakeJackStream(settings_);
    std::vector<std::string> losses;
    // Set before the start, so no loss can come before the handler.
    stream->SetLossHandler([&](const std::string& why) { losses.push_back(why); });
    std::string problem;
    ASSERT_TRUE(stream->Start(source_, problem)) << problem;
    source_.sounding = true;
    stream->Wake();
    // A render has happened, so the server stops under a stream that is really playing.
    ASSERT_TRUE(WaitFor([&] { return source_.renders.load() > 0; }));

    server_.Stop();
    ASSERT_TRUE(WaitFor([&] { return !losses.empty(); }));
    EXPECT_EQ(losses, std::vector<std::string>{"the JACK server stopped"});
    stream->Stop();
    stream->Wake();
    stream.reset();
    // Delivers whatever is still queued after the stop, the wake and the stream's end: a second
    // report would show up here.
    QCoreApplication::processEvents();
    EXPECT_EQ(losses.size(), 1u);
}

}  // namespace
}  // namespace vornic::audio
