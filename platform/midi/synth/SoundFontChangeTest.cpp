#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SynthTesting.h"

namespace vornic::midi {
namespace {

using namespace synthtest;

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
    ASSERT_TRUE(Ready(synth));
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
        ASSERT_TRUE(Ready(synth));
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
        EXPECT_TRUE(PumpUntil([] { return SynthProbe::RunningWorkers() == 1; }));
        EXPECT_EQ(results, 1);
        EXPECT_EQ(ok, c.loads);
        EXPECT_EQ(synth.SoundFont(), c.loads ? c.soundFont : settings_.soundFont);
        if (!c.loads) {
            EXPECT_NE(problem.find(c.soundFont.filename().string()), std::string::npos);
        }
        EXPECT_EQ(Program(synth, 0), 40) << "the instrument carries over";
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
    ASSERT_TRUE(Ready(synth));
    int results = 0;
    ASSERT_TRUE(
        synth.ChangeSoundFont(settings_.soundFont, [&](bool, const std::string&) { ++results; }));
    synth.Close();
    EXPECT_TRUE(PumpUntil([] { return SynthProbe::RunningWorkers() == 0; }));
    PumpAWhile();
    EXPECT_EQ(results, 0);
}

}  // namespace
}  // namespace vornic::midi
