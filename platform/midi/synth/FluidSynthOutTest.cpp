#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SynthTesting.h"
#include "tests/support/LogCapture.h"

namespace vornic::midi {
namespace {

using namespace synthtest;

TEST_F(FluidSynthOutTest, NoteSixtyNineSoundsAt440HzAndDecaysAfterItsNoteOff) {
    FluidSynthOut synth(settings_);
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(synth.Send(0x644590));  // note 69, velocity 100: held until the start ends
    ASSERT_TRUE(Ready(synth));
    EXPECT_EQ(SynthProbe(synth).AudioDriver(), "none");
    Render(synth, 0.05);  // past the attack
    const Audio tone = Render(synth, 0.25);
    EXPECT_NEAR(Strongest(tone.left, 300, 600), 440, 4);
    const double sounding = Rms(tone);
    EXPECT_GT(sounding, 0.01);

    ASSERT_TRUE(synth.Send(0x4580));  // note off
    double last = sounding;
    for (int i = 0; i < 40 && Voices(synth) > 0; ++i) last = Rms(Render(synth, 0.1));
    EXPECT_EQ(Voices(synth), 0);
    EXPECT_LT(Rms(Render(synth, 0.5)), sounding / 100);
    EXPECT_LT(last, sounding);
}

TEST_F(FluidSynthOutTest, ResetSilencesAtOnce) {
    FluidSynthOut synth(settings_);
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(Ready(synth));
    for (uint32_t note : {48, 52, 55, 59, 62}) synth.Send(0x7F0090 | note << 8);
    synth.Send(0x7F40B0);  // sustain pedal down: notes would ring on after their note offs
    const double sounding = Rms(Render(synth, 0.2));
    ASSERT_GT(sounding, 0.01);
    ASSERT_TRUE(synth.Reset());
    // Voices fade out within FluidSynth's first block of 64 frames.
    Render(synth, 64.0 / kRate);
    EXPECT_EQ(Voices(synth), 0);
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
        ASSERT_TRUE(Ready(synth));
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
        EXPECT_FALSE(Ready(synth));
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
    EXPECT_EQ(Program(synth, 0), -1) << "nothing plays before the start has ended";
    gate.Open();
    ASSERT_TRUE(Ready(synth));
    EXPECT_EQ(Program(synth, 0), 40);
    EXPECT_EQ(Program(synth, 1), -1);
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
    ASSERT_TRUE(Ready(synth));
    Render(synth, 64.0 / kRate);
    EXPECT_EQ(Voices(synth), 0);
    synth.Send(0x7F4590);  // note 69 plays, and stops at its note off: no pedal holds it
    Render(synth, 0.1);
    EXPECT_GT(Voices(synth), 0);
    synth.Send(0x4580);
    for (int i = 0; i < 40 && Voices(synth) > 0; ++i) Render(synth, 0.1);
    EXPECT_EQ(Voices(synth), 0);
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
    EXPECT_FALSE(Ready(synth));
    gate.Open();
    EXPECT_TRUE(PumpUntil([] { return SynthProbe::RunningWorkers() == 0; }));
    EXPECT_EQ(failures, 0);

    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(Ready(synth));
    EXPECT_EQ(Voices(synth), 0) << "nothing held before the close plays";
    synth.Send(0x7F3C90);
    Render(synth, 0.1);
    EXPECT_GT(Voices(synth), 0);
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
    EXPECT_TRUE(PumpUntil([] { return SynthProbe::RunningWorkers() == 0; }));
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
    ASSERT_TRUE(Ready(second));
    EXPECT_TRUE(PumpUntil([] { return SynthProbe::RunningWorkers() == 1; }));
    EXPECT_EQ(gate.Started("a"), 1);
    EXPECT_EQ(gate.Started("b"), 1);
    EXPECT_EQ(gate.MostPlaying(), 1);
}

// A SoundFont that the settings name but that is gone is replaced by the one the search finds,
// and the start says so once, naming both.
TEST_F(FluidSynthOutTest, AStoredSoundFontThatIsGoneIsReplacedWithOneWarning) {
    const auto gone = dir_ / "gone.sf2";
    SynthSettings s = settings_;
    s.soundFont = ChooseSoundFont(gone, DefaultSoundFontFolders(), s.missingSoundFont);
    EXPECT_EQ(s.soundFont, settings_.soundFont);
    test::LogCapture log;
    FluidSynthOut synth(s);
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(Ready(synth));
    EXPECT_EQ(log.Warnings("vornic.synth", gone.string() +
                                               " that the settings name is not there: "
                                               "playing " +
                                               settings_.soundFont.string()),
              1);
    EXPECT_EQ(log.Warnings("vornic.synth"), 1);
}

}  // namespace
}  // namespace vornic::midi
