#include <gtest/gtest.h>

#include <filesystem>

#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SoundFontPresets.h"
#include "platform/midi/synth/SynthTesting.h"
#include "tests/support/LogCapture.h"

namespace vornic::midi {
namespace {

using namespace synthtest;

constexpr uint32_t Cc(int channel, int controller, int value) {
    return 0xB0u | static_cast<uint32_t>(channel) | static_cast<uint32_t>(controller) << 8 |
           static_cast<uint32_t>(value) << 16;
}
constexpr uint32_t Pc(int channel, int program) {
    return 0xC0u | static_cast<uint32_t>(channel) | static_cast<uint32_t>(program) << 8;
}
// The three messages of a bank and program, as the player sends them.
void SendSound(FluidSynthOut& synth, int channel, int bank, int program) {
    synth.Send(Cc(channel, 0, bank >> 7));
    synth.Send(Cc(channel, 32, bank & 0x7F));
    synth.Send(Pc(channel, program));
}

// The list comes once the SoundFont has loaded on the synthesizer's thread: every General MIDI
// program in bank 0, the drum kits from bank 128, in order and each found where it lies.
TEST_F(FluidSynthOutTest, ThePresetsAreListedOnceTheSoundFontHasLoaded) {
    Gate gate;
    FluidSynthOut synth(settings_, gate.Outputs({{"none", true}}));
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(gate.WaitArrival());
    EXPECT_EQ(synth.SoundFontPresets(), nullptr) << "still starting";
    gate.Open();
    ASSERT_TRUE(Ready(synth));
    const Presets presets = synth.SoundFontPresets();
    ASSERT_NE(presets, nullptr);
    int general = 0, kits = 0;
    for (size_t i = 0; i < presets->size(); ++i) {
        const SoundFontPreset& p = (*presets)[i];
        if (p.bank == 0) ++general;
        if (p.bank >= kFirstDrumBank) ++kits;
        EXPECT_FALSE(p.name.empty()) << p.bank << ":" << p.program;
        if (i > 0) {
            const SoundFontPreset& before = (*presets)[i - 1];
            EXPECT_LT(std::pair(before.bank, before.program), std::pair(p.bank, p.program));
        }
        EXPECT_EQ(FindPreset(*presets, p.bank, p.program), &p);
    }
    EXPECT_EQ(general, 128);
    EXPECT_GT(kits, 0);
    EXPECT_EQ(FindPreset(*presets, 16383, 127), nullptr);
}

// A bank select of fourteen bits picks the preset of that bank: a drum kit on a melodic
// channel, and back to bank 0 again. A bank the SoundFont does not have plays bank 0's program,
// and one line says so.
TEST_F(FluidSynthOutTest, BankSelectPicksThePresetOrFallsBackToBankZeroWithOneLine) {
    FluidSynthOut synth(settings_);
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(Ready(synth));
    const Presets presets = synth.SoundFontPresets();
    ASSERT_NE(presets, nullptr);
    const SoundFontPreset* kit = FindPreset(*presets, kFirstDrumBank, 0);
    ASSERT_NE(kit, nullptr);
    SynthProbe probe(synth);

    SendSound(synth, 0, kFirstDrumBank, 0);
    ASSERT_TRUE(probe.ChannelPreset(0));
    EXPECT_EQ(*probe.ChannelPreset(0), *kit);
    SendSound(synth, 0, 0, 0);
    EXPECT_EQ(*probe.ChannelPreset(0), *FindPreset(*presets, 0, 0));

    test::LogCapture log;
    SendSound(synth, 2, 16383, 40);
    const auto plays = probe.ChannelPreset(2);
    ASSERT_TRUE(plays);
    EXPECT_EQ(*plays, *FindPreset(*presets, 0, 40));
    EXPECT_EQ(log.Warnings("vornic.synth"), 1);
    EXPECT_EQ(log.Warnings("vornic.synth", "no preset 40 in bank 16383"), 1);
}

// A new SoundFont takes over with the bank each channel had selected, and lists its presets
// from the moment it plays.
TEST_F(FluidSynthOutTest, ASoundFontChangeKeepsTheBankAndBringsItsOwnList) {
    std::filesystem::copy_file(settings_.soundFont, dir_ / "copy.sf2");
    FluidSynthOut synth(settings_);
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(Ready(synth));
    const Presets before = synth.SoundFontPresets();
    SendSound(synth, 3, kFirstDrumBank, 0);
    bool done = false;
    ASSERT_TRUE(synth.ChangeSoundFont(dir_ / "copy.sf2", [&](bool ok, const std::string&) {
        EXPECT_TRUE(ok);
        done = true;
    }));
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    const auto plays = SynthProbe(synth).ChannelPreset(3);
    ASSERT_TRUE(plays);
    EXPECT_EQ(plays->bank, kFirstDrumBank);
    ASSERT_NE(synth.SoundFontPresets(), nullptr);
    EXPECT_NE(synth.SoundFontPresets(), before) << "the new SoundFont's own list";
    EXPECT_EQ(*synth.SoundFontPresets(), *before) << "of the same presets";
}

}  // namespace
}  // namespace vornic::midi
