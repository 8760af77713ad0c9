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
        test::TempDir dir{"sound-options"};
        registry::Registry reg(dir / "registry.db");
        if (c.bank) WriteRegString(reg, HKEY_LOCAL_MACHINE, kOptionsKey, "Bank", *c.bank);
        if (c.preset) WriteRegString(reg, HKEY_LOCAL_MACHINE, kOptionsKey, "Preset", *c.preset);
        EXPECT_EQ(ReadSoundOptions(reg).sound, c.sound);
    }
}

TEST(SoundOptions, ASoundReadsBackAsItIsWritten) {
    test::TempDir dir{"sound-options"};
    registry::Registry reg(dir / "registry.db");
    WriteSoundOptions(reg, {Sound{128, 25}});
    EXPECT_EQ(ReadSoundOptions(reg).sound, (Sound{128, 25}));
}

}  // namespace
}  // namespace vornic
