#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <numbers>
#include <thread>

#include "platform/midi/MidiSystem.h"
#include "platform/midi/synth/FluidSynthOut.h"
#include "tests/support/LogCapture.h"

namespace vornic::midi {
namespace {

using registry::HKEY_CURRENT_USER;

constexpr int kRate = 48000;

struct Audio {
    std::vector<float> left, right;
};

Audio Render(FluidSynthOut& synth, double seconds) {
    const int frames = static_cast<int>(seconds * kRate);
    Audio a{std::vector<float>(frames), std::vector<float>(frames)};
    EXPECT_TRUE(synth.Render(a.left.data(), a.right.data(), frames));
    return a;
}

double Rms(const Audio& a) {
    double sum = 0;
    for (size_t i = 0; i < a.left.size(); ++i)
        sum += a.left[i] * a.left[i] + a.right[i] * a.right[i];
    return a.left.empty() ? 0 : std::sqrt(sum / (2.0 * a.left.size()));
}

double Peak(const Audio& a) {
    double peak = 0;
    for (size_t i = 0; i < a.left.size(); ++i)
        peak = std::max({peak, double(std::fabs(a.left[i])), double(std::fabs(a.right[i]))});
    return peak;
}

// The strength of one frequency in the signal (Goertzel).
double Power(const std::vector<float>& x, double hz) {
    const double w = 2 * std::numbers::pi * hz / kRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The frequency in [low, high] where the signal is strongest.
double Strongest(const std::vector<float>& x, double low, double high) {
    double best = 0, bestPower = 0;
    for (double hz = low; hz <= high; hz += 1) {
        const double p = Power(x, hz);
        if (p > bestPower) bestPower = p, best = hz;
    }
    return best;
}

// The results of the workers arrive through the event loop of the thread that opened the device.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "fluid_synth_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Delivers the workers' results until `done` holds or ten seconds have passed.
template <typename Done>
bool PumpUntil(Done done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QCoreApplication::processEvents();
    return done();
}

// Delivers whatever arrives in the next half second.
void PumpAWhile() {
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

constexpr std::chrono::seconds kReady{20};

// Audio outputs whose start waits until the test lets it go, so a device stays starting for as
// long as the test needs; let go, an output starts (or fails, when told to) and is rendered by
// hand. Every start is counted by its kind.
class Gate {
  public:
    // Kinds that wait at the gate: `kinds` with the outcome of their start.
    AudioOutputs Outputs(std::vector<std::pair<std::string, bool>> kinds) {
        AudioOutputs outputs;
        for (auto& [name, starts] : kinds)
            outputs[name] = [this, name, starts](const audio::StreamSettings&) {
                return std::make_unique<Stream>(*this, name, starts);
            };
        return outputs;
    }
    // Until a start waits at the gate.
    bool WaitArrival() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kReady, [this] { return waiting_ > 0; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int Started(const std::string& kind) {
        std::lock_guard lock(mutex_);
        return started_[kind];
    }
    int Tried(const std::string& kind) {
        std::lock_guard lock(mutex_);
        return tried_[kind];
    }
    // Outputs of this kind stop slowly: while one stops, another start may come in.
    void StopSlowly(const std::string& kind) {
        std::lock_guard lock(mutex_);
        slowStop_ = kind;
    }
    // The most outputs that played at once.
    int MostPlaying() {
        std::lock_guard lock(mutex_);
        return mostPlaying_;
    }

  private:
    class Stream : public audio::AudioStream {
      public:
        Stream(Gate& gate, std::string kind, bool starts)
            : gate_(gate), kind_(std::move(kind)), starts_(starts) {}
        bool Start(audio::RenderSource&, std::string& problem) override {
            std::unique_lock lock(gate_.mutex_);
            ++gate_.tried_[kind_];
            ++gate_.triedInAll_;
            ++gate_.waiting_;
            gate_.changed_.notify_all();
            gate_.changed_.wait(lock, [this] { return gate_.open_; });
            --gate_.waiting_;
            if (!starts_) {
                problem = "held shut";
                return false;
            }
            ++gate_.started_[kind_];
            playing_ = true;
            gate_.mostPlaying_ = std::max(gate_.mostPlaying_, ++gate_.playing_);
            return true;
        }
        void Stop() override {
            std::unique_lock lock(gate_.mutex_);
            if (!playing_) return;
            // A slow stop (a sound server's round trip): another start that may come meanwhile
            // is let in, for two seconds at most, while this output still plays.
            if (gate_.slowStop_ == kind_) {
                const int before = gate_.triedInAll_;
                gate_.changed_.wait_for(lock, std::chrono::seconds(2),
                                        [&] { return gate_.triedInAll_ > before; });
            }
            --gate_.playing_;
            playing_ = false;
        }
        void Wake() override {}
        bool Asleep() const override { return false; }

      private:
        Gate& gate_;
        std::string kind_;
        bool starts_;
        bool playing_ = false;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
    int playing_ = 0, mostPlaying_ = 0, triedInAll_ = 0;
    std::string slowStop_;
    std::map<std::string, int> started_, tried_;
};

class FluidSynthOutTest : public testing::Test {
  protected:
    void SetUp() override {
        App();
        settings_.soundFont = FindSoundFont(DefaultSoundFontFolders());
        if (settings_.soundFont.empty()) GTEST_SKIP() << "no SoundFont installed";
        settings_.audioDrivers = {std::string(kNoAudioDriver)};
        settings_.sampleRate = kRate;
        dir_ = std::filesystem::temp_directory_path() /
               ("vornic-fluid-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    // No worker outlives its test, whatever the test did to its device.
    void TearDown() override {
        EXPECT_TRUE(PumpUntil([] { return FluidSynthOut::RunningWorkers() == 0; }));
        std::filesystem::remove_all(dir_);
    }

    // A file in the test's folder with these bytes.
    std::filesystem::path File(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
    // A RIFF file of the SoundFont form whose inside is not a SoundFont.
    std::filesystem::path DamagedSoundFont() {
        std::string bytes = "RIFF";
        bytes += std::string("\x40\x00\x00\x00", 4) + "sfbkLIST";
        bytes += std::string("\x30\x00\x00\x00", 4) + "INFOnothing of a SoundFont here";
        return File("damaged.sf2", bytes);
    }

    SynthSettings settings_;
    std::filesystem::path dir_;
};

TEST_F(FluidSynthOutTest, NoteSixtyNineSoundsAt440HzAndDecaysAfterItsNoteOff) {
    FluidSynthOut synth(settings_);
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(synth.Send(0x644590));  // note 69, velocity 100: held until the start ends
    ASSERT_TRUE(synth.WaitUntilReady(kReady));
    EXPECT_EQ(synth.AudioDriver(), "none");
    Render(synth, 0.05);  // past the attack
    const Audio tone = Render(synth, 0.25);
    EXPECT_NEAR(Strongest(tone.left, 300, 600), 440, 4);
    const double sounding = Rms(tone);
    EXPECT_GT(sounding, 0.01);

    ASSERT_TRUE(synth.Send(0x4580));  // note off
    double last = sounding;
    for (int i = 0; i < 40 && synth.ActiveVoices() > 0; ++i) last = Rms(Render(synth, 0.1));
    EXPECT_EQ(synth.ActiveVoices(), 0);
    EXPECT_LT(Rms(Render(synth, 0.5)), sounding / 100);
    EXPECT_LT(last, sounding);
}

TEST_F(FluidSynthOutTest, ResetSilencesAtOnce) {
    FluidSynthOut synth(settings_);
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(synth.WaitUntilReady(kReady));
    for (uint32_t note : {48, 52, 55, 59, 62}) synth.Send(0x7F0090 | note << 8);
    synth.Send(0x7F40B0);  // sustain pedal down: notes would ring on after their note offs
    const double sounding = Rms(Render(synth, 0.2));
    ASSERT_GT(sounding, 0.01);
    ASSERT_TRUE(synth.Reset());
    // Voices fade out within FluidSynth's first block of 64 frames.
    Render(synth, 64.0 / kRate);
    EXPECT_EQ(synth.ActiveVoices(), 0);
    EXPECT_LT(Rms(Render(synth, 0.05)), sounding / 1000);
}

// Loud chords of the usual General MIDI fonts stay below full scale, and still sound loud.
TEST_F(FluidSynthOutTest, LoudestChordIsLoudButDoesNotClip) {
    std::vector<std::filesystem::path> fonts = {settings_.soundFont};
    for (const char* font :
         {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
        if (std::filesystem::exists(font) &&
            !std::filesystem::equivalent(font, settings_.soundFont))
            fonts.emplace_back(font);
    for (const auto& font : fonts) {
        auto s = settings_;
        s.soundFont = font;
        FluidSynthOut synth(s);
        ASSERT_TRUE(synth.Open());
        ASSERT_TRUE(synth.WaitUntilReady(kReady));
        // The piano, and the loudest programs of these fonts.
        for (uint32_t program : {0, 30, 46}) {
            SCOPED_TRACE(font.filename().string() + ", program " + std::to_string(program));
            synth.Send(0xC0 | program << 8);
            for (uint32_t note : {48, 52, 55, 59, 62}) synth.Send(0x7F0090 | note << 8);
            const Audio chord = Render(synth, 1.0);
            EXPECT_LT(Peak(chord), 1.0);
            EXPECT_GT(Peak(chord), 0.5);
            synth.Reset();
            Render(synth, 0.01);
        }
    }
}

// What the header shows is refused at once, before any window could show; what only the load
// or the drivers find is reported afterwards, once, through the failure callback. Either way
// the log says why, once.
TEST_F(FluidSynthOutTest, OpenFailsWithoutAWorkingSoundFontOrDriverAndSaysWhy) {
    struct Case {
        const char* what;
        std::filesystem::path soundFont;
        std::vector<std::string> drivers;
        bool opens;
        std::vector<std::string> lines;  // each a warning of its own
    };
    const auto damaged = DamagedSoundFont();
    const Case cases[] = {
        {"missing",
         "/nonexistent/font.sf2",
         {"none"},
         false,
         {"/nonexistent/font.sf2 did not load: it does not exist"}},
        {"a folder", dir_, {"none"}, false, {dir_.string() + " did not load: it is a folder"}},
        {"a text file",
         File("notes.sf2", "these are not samples\n"),
         {"none"},
         false,
         {"notes.sf2 did not load: it is not a SoundFont"}},
        {"a short file", File("short.sf2", "RIFF"), {"none"}, false, {"it is not a SoundFont"}},
        {"damaged inside", damaged, {"none"}, true, {damaged.string() + " did not load"}},
        {"no output starts",
         settings_.soundFont,
         {"no-such-driver", "nor-this"},
         true,
         {"no audio output started (no-such-driver: ", "; nor-this: ",
          "start PulseAudio or PipeWire, or choose a MIDI output with `--output`"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        auto s = settings_;
        s.soundFont = c.soundFont;
        s.audioDrivers = c.drivers;
        FluidSynthOut synth(s);
        int failures = 0;
        synth.SetFailureHandler([&] { ++failures; });
        EXPECT_EQ(synth.Open(), c.opens);
        if (!c.opens) {
            EXPECT_EQ(synth.CurrentState(), FluidSynthOut::State::Closed);
            EXPECT_FALSE(SoundFontProblem(c.soundFont).empty());
            EXPECT_FALSE(synth.Send(0x644590));
            for (const auto& line : c.lines)
                EXPECT_EQ(log.Warnings("vornic.synth", line), 1) << line;
            EXPECT_EQ(log.Warnings("vornic.synth"), 1);
            continue;
        }
        EXPECT_TRUE(synth.Send(0x644590));  // held while starting
        EXPECT_FALSE(synth.WaitUntilReady(kReady));
        EXPECT_EQ(synth.CurrentState(), FluidSynthOut::State::Failed);
        EXPECT_TRUE(PumpUntil([&] { return failures > 0; }));
        PumpAWhile();  // time for a second report, which must not come
        EXPECT_EQ(failures, 1);
        EXPECT_FALSE(synth.Send(0x644590));
        EXPECT_FALSE(synth.Reset());
        for (const auto& line : c.lines) EXPECT_EQ(log.Warnings("vornic.synth", line), 1) << line;
        EXPECT_EQ(log.Warnings("vornic.synth"), 1) << "one line says it all";
    }
}

// Held messages play in the order they were sent: the later program change wins, the first
// note is released, the second sounds on. Channels nobody played have no program.
TEST_F(FluidSynthOutTest, MessagesSentWhileStartingPlayInOrderOnceReady) {
    Gate gate;
    FluidSynthOut synth(settings_, gate.Outputs({{"none", true}}));
    ASSERT_TRUE(synth.Open());
    for (uint32_t word : {0x0AC0u, 0x28C0u, 0x7F3C90u, 0x3C80u, 0x7F4390u}) synth.Send(word);
    ASSERT_TRUE(gate.WaitArrival());
    EXPECT_EQ(synth.CurrentState(), FluidSynthOut::State::Starting);
    EXPECT_EQ(synth.ChannelProgram(0), -1) << "nothing plays before the start has ended";
    gate.Open();
    ASSERT_TRUE(synth.WaitUntilReady(kReady));
    EXPECT_EQ(synth.ChannelProgram(0), 40);
    EXPECT_EQ(synth.ChannelProgram(1), -1);
    Render(synth, 1.0);  // the violin's release of note 60 has ended; note 67 sounds on
    const Audio after = Render(synth, 0.5);
    EXPECT_GT(Power(after.left, 392.0), 100 * Power(after.left, 261.6));
    EXPECT_GT(Rms(after), 0.01);
}

// A reset while starting stops what was held before it, the sustain pedal included; what
// came after it plays.
TEST_F(FluidSynthOutTest, ResetWhileStartingLeavesNoHangingNote) {
    Gate gate;
    FluidSynthOut synth(settings_, gate.Outputs({{"none", true}}));
    ASSERT_TRUE(synth.Open());
    synth.Send(0x7F40B0);  // sustain pedal down
    for (uint32_t note : {48, 52, 55}) synth.Send(0x7F0090 | note << 8);
    ASSERT_TRUE(gate.WaitArrival());
    ASSERT_TRUE(synth.Reset());
    gate.Open();
    ASSERT_TRUE(synth.WaitUntilReady(kReady));
    Render(synth, 64.0 / kRate);
    EXPECT_EQ(synth.ActiveVoices(), 0);
    synth.Send(0x7F4590);  // note 69 plays, and stops at its note off: no pedal holds it
    Render(synth, 0.1);
    EXPECT_GT(synth.ActiveVoices(), 0);
    synth.Send(0x4580);
    for (int i = 0; i < 40 && synth.ActiveVoices() > 0; ++i) Render(synth, 0.1);
    EXPECT_EQ(synth.ActiveVoices(), 0);
}

// Closing (or dropping) a device whose start still runs returns at once; the worker ends by
// itself, reports nothing, and the device opens again.
TEST_F(FluidSynthOutTest, CloseWhileStartingNeitherWaitsNorLeaks) {
    Gate gate;
    int failures = 0;
    {
        FluidSynthOut dropped(settings_, gate.Outputs({{"none", true}}));
        dropped.SetFailureHandler([&] { ++failures; });
        ASSERT_TRUE(dropped.Open());
        dropped.Send(0x7F3C90);
        ASSERT_TRUE(gate.WaitArrival());
    }
    FluidSynthOut synth(settings_, gate.Outputs({{"none", true}}));
    synth.SetFailureHandler([&] { ++failures; });
    ASSERT_TRUE(synth.Open());
    synth.Send(0x7F3C90);
    synth.Close();
    EXPECT_EQ(synth.CurrentState(), FluidSynthOut::State::Closed);
    EXPECT_FALSE(synth.Send(0x7F3C90));
    EXPECT_FALSE(synth.WaitUntilReady(kReady));
    gate.Open();
    EXPECT_TRUE(PumpUntil([] { return FluidSynthOut::RunningWorkers() == 0; }));
    EXPECT_EQ(failures, 0);

    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(synth.WaitUntilReady(kReady));
    EXPECT_EQ(synth.ActiveVoices(), 0) << "nothing held before the close plays";
    synth.Send(0x7F3C90);
    Render(synth, 0.1);
    EXPECT_GT(synth.ActiveVoices(), 0);
}

// A device closed while its start is on the way to the audio outputs opens none: neither the
// next output of its list, nor, behind another device's start, its first. A quick switch away
// from the synthesizer and back so never leaves two outputs playing.
TEST_F(FluidSynthOutTest, AStartThatACloseAbandonedOpensNoFurtherOutput) {
    Gate gate;
    auto a = settings_, b = settings_;
    a.audioDrivers = {"a-first", "a-second"};
    b.audioDrivers = {"b"};
    FluidSynthOut first(a, gate.Outputs({{"a-first", false}, {"a-second", true}}));
    FluidSynthOut second(b, gate.Outputs({{"b", true}}));
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(gate.WaitArrival());  // trying its first output, which will fail
    ASSERT_TRUE(second.Open());       // its start waits for the first one's
    first.Close();
    second.Close();
    gate.Open();
    EXPECT_TRUE(PumpUntil([] { return FluidSynthOut::RunningWorkers() == 0; }));
    EXPECT_EQ(gate.Tried("a-first"), 1);
    EXPECT_EQ(gate.Tried("a-second"), 0);
    EXPECT_EQ(gate.Tried("b"), 0);
}

// An output that started after its device was closed stops before the next device's output
// starts: synthesizer, another output, synthesizer again, and only one output ever plays.
TEST_F(FluidSynthOutTest, AnAbandonedOutputStopsBeforeTheNextOneStarts) {
    Gate gate;
    gate.StopSlowly("a");
    auto a = settings_, b = settings_;
    a.audioDrivers = {"a"};
    b.audioDrivers = {"b"};
    FluidSynthOut first(a, gate.Outputs({{"a", true}}));
    FluidSynthOut second(b, gate.Outputs({{"b", true}}));
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(gate.WaitArrival());
    first.Close();
    ASSERT_TRUE(second.Open());
    gate.Open();
    ASSERT_TRUE(second.WaitUntilReady(kReady));
    EXPECT_TRUE(PumpUntil([] { return FluidSynthOut::RunningWorkers() == 1; }));
    EXPECT_EQ(gate.Started("a"), 1);
    EXPECT_EQ(gate.Started("b"), 1);
    EXPECT_EQ(gate.MostPlaying(), 1);
}

// A SoundFont that the settings name but that is gone is replaced by the one the search finds,
// and the start says so once, naming both.
TEST_F(FluidSynthOutTest, AStoredSoundFontThatIsGoneIsReplacedWithOneWarning) {
    registry::Registry reg(dir_ / "registry.db");
    const auto gone = dir_ / "gone.sf2";
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "SoundFont", gone.string());
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "none");
    const SynthSettings s = SynthSettings::Read(reg, DefaultSoundFontFolders());
    EXPECT_EQ(s.soundFont, settings_.soundFont);
    test::LogCapture log;
    FluidSynthOut synth(s);
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(synth.WaitUntilReady(kReady));
    EXPECT_EQ(log.Warnings("vornic.synth", gone.string() +
                                               " that the settings name is not there: "
                                               "playing " +
                                               settings_.soundFont.string()),
              1);
    EXPECT_EQ(log.Warnings("vornic.synth"), 1);
}

// While another SoundFont loads (here: a pipe that gives nothing until the test writes), the
// one in use plays every note at once, and the audio output is neither stopped nor started
// again by the change.
TEST_F(FluidSynthOutTest, TheSoundFontInUsePlaysOnWhileAnotherLoads) {
    const auto pipe = dir_ / "slow.sf2";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    Gate gate;
    gate.Open();
    FluidSynthOut synth(settings_, gate.Outputs({{"none", true}}));
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(synth.WaitUntilReady(kReady));
    int results = 0;
    bool ok = true;
    ASSERT_TRUE(synth.ChangeSoundFont(
        pipe, [&](bool success, const std::string&) { ++results, ok = success; }));
    synth.Send(0x7F4590);
    Render(synth, 0.05);
    EXPECT_NEAR(Strongest(Render(synth, 0.25).left, 300, 600), 440, 4);
    EXPECT_EQ(synth.SoundFont(), settings_.soundFont);
    EXPECT_EQ(results, 0) << "still loading";
    synth.Send(0x4580);
    {
        const int fd = open(pipe.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(write(fd, "no SoundFont", 12), 12);
        close(fd);
    }
    ASSERT_TRUE(PumpUntil([&] { return results > 0; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(gate.Tried("none"), 1) << "the output played on";
}

// The SoundFont changes while the old one plays; a file that does not load leaves the old one
// playing, with the reason. Each result arrives once, on this thread.
TEST_F(FluidSynthOutTest, SoundFontChangesWhilePlayingOrStaysWithTheReason) {
    std::filesystem::copy_file(settings_.soundFont, dir_ / "copy.sf2");
    struct Case {
        const char* what;
        std::filesystem::path soundFont;
        bool loads;
    };
    const Case cases[] = {
        {"another SoundFont", dir_ / "copy.sf2", true},
        {"missing", dir_ / "gone.sf2", false},
        {"a text file", File("notes.sf2", "these are not samples\n"), false},
        {"damaged inside", DamagedSoundFont(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gate gate;
        gate.Open();
        FluidSynthOut synth(settings_, gate.Outputs({{"none", true}}));
        ASSERT_TRUE(synth.Open());
        ASSERT_TRUE(synth.WaitUntilReady(kReady));
        synth.Send(0x28C0);  // the violin
        int results = 0;
        bool ok = false;
        std::string problem;
        ASSERT_TRUE(synth.ChangeSoundFont(c.soundFont, [&](bool success, const std::string& why) {
            ++results, ok = success, problem = why;
        }));
        EXPECT_FALSE(synth.ChangeSoundFont(c.soundFont, [](bool, const std::string&) {}))
            << "one change at a time";
        synth.Send(0x7F3C90);  // plays on the old SoundFont meanwhile
        ASSERT_TRUE(PumpUntil([&] { return results > 0; }));
        // The change's worker ends; the device's own thread plays on.
        EXPECT_TRUE(PumpUntil([] { return FluidSynthOut::RunningWorkers() == 1; }));
        EXPECT_EQ(results, 1);
        EXPECT_EQ(ok, c.loads);
        EXPECT_EQ(synth.SoundFont(), c.loads ? c.soundFont : settings_.soundFont);
        if (!c.loads) {
            EXPECT_NE(problem.find(c.soundFont.filename().string()), std::string::npos);
        }
        EXPECT_EQ(synth.ChannelProgram(0), 40) << "the instrument carries over";
        EXPECT_EQ(gate.Tried("none"), 1) << "the audio output plays on through the change";
        synth.Send(0x3C80);
        synth.Send(0x7F4590);
        Render(synth, 0.05);
        EXPECT_NEAR(Strongest(Render(synth, 0.25).left, 300, 600), 440, 4);
    }
}

TEST_F(FluidSynthOutTest, NoChangeUnlessReadyAndNoResultAfterAClose) {
    Gate gate;
    FluidSynthOut synth(settings_, gate.Outputs({{"none", true}}));
    const auto ignore = [](bool, const std::string&) {};
    EXPECT_FALSE(synth.ChangeSoundFont(settings_.soundFont, ignore)) << "not open";
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(gate.WaitArrival());
    EXPECT_FALSE(synth.ChangeSoundFont(settings_.soundFont, ignore)) << "still starting";
    gate.Open();
    ASSERT_TRUE(synth.WaitUntilReady(kReady));
    int results = 0;
    ASSERT_TRUE(
        synth.ChangeSoundFont(settings_.soundFont, [&](bool, const std::string&) { ++results; }));
    synth.Close();
    EXPECT_TRUE(PumpUntil([] { return FluidSynthOut::RunningWorkers() == 0; }));
    PumpAWhile();
    EXPECT_EQ(results, 0);
}

// The whole path a program takes: the store names the file driver, the mapper opens the
// synthesizer, and what is played lands in the WAV file in real time.
TEST_F(FluidSynthOutTest, PlaysThroughARealAudioDriverChosenInTheStore) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vornic-wav-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        registry::Registry reg(dir / "registry.db");
        reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "file");
        reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioFile", (dir / "out.wav").string());
        MidiSystem::Options o;
        o.alsa = false;
        o.jack = false;
        MidiSystem midi(reg, o);
        EXPECT_EQ(midi.MapperDeviceName(), kSynthDeviceName);
        HMIDIOUT h = 0;
        ASSERT_EQ(midi.midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        midi.midiOutShortMsg(h, 0x7F3C90);
        // The synthesizer starts on its worker; the file driver then writes in real time.
        for (int i = 0;
             i < 200 && !(std::filesystem::exists(dir / "out.wav") &&
                          std::filesystem::file_size(dir / "out.wav") > 48000u * 2 * 2 / 5);
             ++i)
            usleep(50 * 1000);
        midi.midiOutReset(h);
        midi.midiOutClose(h);
    }
    std::ifstream wav(dir / "out.wav", std::ios::binary);
    std::string head(4, '\0');
    wav.read(head.data(), 4);
    EXPECT_EQ(head, "RIFF");
    EXPECT_GT(std::filesystem::file_size(dir / "out.wav"), 48000u * 2 * 2 / 10);
    std::filesystem::remove_all(dir);
}

TEST(SynthSettings, SoundFontSearchPrefersTheDefaultLinkThenNameOrder) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vornic-sf-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    for (const char* f :
         {"one/b.sf2", "one/a.sf2", "one/notes.txt", "two/default-GM.sf2", "two/a.sf2"}) {
        std::filesystem::create_directories((dir / f).parent_path());
        std::ofstream(dir / f) << "x";
    }
    std::filesystem::create_directories(dir / "empty");
    EXPECT_EQ(FindSoundFont({dir / "empty", dir / "one", dir / "two"}), dir / "one/a.sf2");
    EXPECT_EQ(FindSoundFont({dir / "two", dir / "one"}), dir / "two/default-GM.sf2");
    EXPECT_EQ(FindSoundFont({dir / "empty", dir / "missing"}), "");
    std::filesystem::remove_all(dir);
}

TEST(SynthSettings, ReadFromTheStoreWithDefaultsForWhatIsMissingOrWrong) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vornic-ss-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "fonts");
    std::ofstream(dir / "fonts/found.sf2") << "x";
    std::ofstream(dir / "mine.sf2") << "x";
    registry::Registry reg(dir / "registry.db");
    const std::vector<std::filesystem::path> folders = {dir / "fonts"};

    const SynthSettings defaults = SynthSettings::Read(reg, folders);
    EXPECT_EQ(defaults.soundFont, dir / "fonts/found.sf2");
    EXPECT_EQ(defaults.audioDrivers, (std::vector<std::string>{"pulseaudio", "alsa", "jack"}));
    EXPECT_LE(defaults.LatencyMs(), 10.0);

    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "SoundFont", (dir / "mine.sf2").string());
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "file");
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioFile", "/tmp/out.wav");
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "SampleRate", "44100");
    reg.SetDword(HKEY_CURRENT_USER, kSynthKey, "PeriodSize", 256);
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "Periods", "lots");  // not a number
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "Gain", "0.8");
    SynthSettings s = SynthSettings::Read(reg, folders);
    EXPECT_EQ(s.soundFont, dir / "mine.sf2");
    EXPECT_EQ(s.audioDrivers, std::vector<std::string>{"file"});
    EXPECT_EQ(s.audioFile, "/tmp/out.wav");
    EXPECT_EQ(s.sampleRate, 44100);
    EXPECT_EQ(s.periodSize, 256);
    EXPECT_EQ(s.periods, defaults.periods);
    EXPECT_DOUBLE_EQ(s.gain, 0.8);
    EXPECT_FALSE(defaults.reverb);
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "Reverb", "1");
    EXPECT_TRUE(SynthSettings::Read(reg, folders).reverb);

    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "SoundFont", (dir / "gone.sf2").string());
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "alsa, jack");
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "Gain", "-1");  // out of range
    s = SynthSettings::Read(reg, folders);
    EXPECT_EQ(s.soundFont, dir / "fonts/found.sf2");
    EXPECT_EQ(s.audioDrivers, (std::vector<std::string>{"alsa", "jack"}));
    EXPECT_DOUBLE_EQ(s.gain, defaults.gain);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vornic::midi
