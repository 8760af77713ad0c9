/*
 * Checks which stored texts become a sound or a knob value, and that written options read back
 * equal. The range cases put raw text in the store with WriteRegString, which lets them hold
 * values that WriteSoundOptions could not be given, such as words.
 */
#include <gtest/gtest.h>

#include <optional>

#include "player/settings/RG.h"
#include "player/settings/SoundOptions.h"
#include "tests/support/TempDir.h"

namespace vornic {
namespace {

using registry::HKEY_LOCAL_MACHINE;

TEST(SoundOptions, TheStoredSoundIsUsedOnlyWhenBothNumbersAreInRange) {
    struct Case {
        std::optional<const char*> bank, preset;  // nothing: not stored
        std::optional<Sound> sound;
    };
    // The pairs sit on both sides of each limit: 16383 and 127 are the last accepted, 16384 and
    // 128 the first refused. The one-sided rows show that a good number alone is not enough.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {"8", "4", Sound{8, 4}},
        {"0", "0", Sound{0, 0}},
        {"16383", "127", Sound{16383, 127}},
        {"16384", "4", std::nullopt},
        {"8", "128", std::nullopt},
        {"-1", "4", std::nullopt},
        {"8", std::nullopt, std::nullopt},
        {std::nullopt, "4", std::nullopt},
        {"eight", "4", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bank.value_or("-")) + " / " + c.preset.value_or("-"));
        // A fresh store for each case, so that a bank left by one row cannot complete the next.
        test::TempDir dir{"sound-options"};
        registry::Registry reg(dir / "registry.db");
        if (c.bank) WriteRegString(reg, HKEY_LOCAL_MACHINE, kOptionsKey, "Bank", *c.bank);
        if (c.preset) WriteRegString(reg, HKEY_LOCAL_MACHINE, kOptionsKey, "Preset", *c.preset);
        EXPECT_EQ(ReadSoundOptions(reg).sound, c.sound);
    }
}

TEST(SoundOptions, WhatIsWrittenReadsBackAsItIs) {
    test::TempDir dir{"sound-options"};
    registry::Registry reg(dir / "registry.db");
    SoundOptions options;
    options.sound = Sound{128, 25};
    // The 0 must come back as a set knob, distinct from the two that were never set.
    options.controllers = {0, std::nullopt, 127, 91, std::nullopt};
    WriteSoundOptions(reg, options);
    const SoundOptions read = ReadSoundOptions(reg);
    EXPECT_EQ(read.sound, options.sound);
    EXPECT_EQ(read.controllers, options.controllers);
}

// A knob is kept only as a number of 0-127; anything else counts as never set.
TEST(SoundOptions, AKnobIsKeptOnlyInRange) {
    const std::pair<const char*, std::optional<uint8_t>> cases[] = {
        {"0", 0},
        {"127", 127},
        {"64", 64},
        {"128", std::nullopt},
        {"-1", std::nullopt},
        {"loud", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [stored, value] : cases) {
        SCOPED_TRACE(stored);
        test::TempDir dir{"sound-options"};
        registry::Registry reg(dir / "registry.db");
        WriteRegString(reg, HKEY_LOCAL_MACHINE, kOptionsKey, "Reverb", stored);
        // Index 3 is Reverb's place in kControllerKnobs; reordering the knobs means changing this
        // number too.
        EXPECT_EQ(ReadSoundOptions(reg).controllers[3], value);
    }
}

}  // namespace
}  // namespace vornic
