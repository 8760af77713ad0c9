/*
 * Checks how ReadKeyOptions takes stored, missing and unusable values, and that KeyMappingText
 * writes what it recognises. Each case opens a registry of its own in a temporary directory,
 * stores at most the values it is about, and compares the fields read with those expected. A value
 * left out of a case is not written at all, which differs from storing an empty text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "player/settings/KeyOptions.h"
#include "player/settings/RG.h"
#include "tests/support/TempDir.h"

namespace vornic {
namespace {

using keyboard::KeyMapping;
using registry::HKEY_LOCAL_MACHINE;

// Spells the value names out instead of using the constants of KeyOptions, so a changed constant
// fails here rather than silently losing stored choices.
TEST(KeyOptions, StoredChoicesAndTheirDefaults) {
    struct Case {
        std::optional<const char*> keys;    // nothing: not stored
        std::optional<const char*> labels;  // nothing: not stored
        KeyMapping mapping;
        bool labelsShown;
    };
    // The last row shows the two conversions side by side: a trailing space makes "Letter " an
    // unknown word, while " 0" still reads as the number 0 and hides the labels. "Letters" and
    // "no" leave the defaults.
    const Case cases[] = {
        {std::nullopt, std::nullopt, KeyMapping::ByPosition, true},
        {"Letter", "0", KeyMapping::ByLetter, false},
        {"Position", "1", KeyMapping::ByPosition, true},
        {"letter", std::nullopt, KeyMapping::ByLetter, true},
        {"LETTER", "2", KeyMapping::ByLetter, true},
        {"Letters", "no", KeyMapping::ByPosition, true},
        {"", "", KeyMapping::ByPosition, true},
        {"Letter ", " 0", KeyMapping::ByPosition, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys.value_or("-")) + " / " + c.labels.value_or("-"));
        // The registry is declared after the directory and so is destroyed before it, while its
        // file's directory still exists.
        test::TempDir dir{"key-options"};
        registry::Registry reg(dir / "registry.db");
        if (c.keys) WriteRegString(reg, HKEY_LOCAL_MACHINE, kOptionsKey, "Keys", *c.keys);
        if (c.labels) WriteRegString(reg, HKEY_LOCAL_MACHINE, kOptionsKey, "KeyLabels", *c.labels);
        const KeyOptions read = ReadKeyOptions(reg);
        EXPECT_EQ(read.mapping, c.mapping);
        EXPECT_EQ(read.labelsShown, c.labelsShown);
    }
}

TEST(KeyOptions, AMappingReadsBackAsItIsWritten) {
    for (const KeyMapping mapping : {KeyMapping::ByPosition, KeyMapping::ByLetter}) {
        test::TempDir dir{"key-options"};
        registry::Registry reg(dir / "registry.db");
        WriteRegString(reg, HKEY_LOCAL_MACHINE, kOptionsKey, KeyOptions::kMappingValue,
                       KeyMappingText(mapping));
        EXPECT_EQ(ReadKeyOptions(reg).mapping, mapping);
    }
    // The round trip above would also pass with other words in the table; these two lines pin the
    // words themselves, which existing stores already hold.
    EXPECT_EQ(KeyMappingText(KeyMapping::ByPosition), "Position");
    EXPECT_EQ(KeyMappingText(KeyMapping::ByLetter), "Letter");
}

// The default is false, so "0", "yes" and an empty text all end as a missing value does; "1" is
// the case that proves the value is read.
TEST(KeyOptions, NoteNamesAreHiddenUnlessStoredShown) {
    const std::pair<std::optional<const char*>, bool> cases[] = {
        {std::nullopt, false}, {"1", true}, {"0", false}, {"yes", false}, {"", false},
    };
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored.value_or("-"));
        test::TempDir dir{"key-options"};
        registry::Registry reg(dir / "registry.db");
        if (stored)
            WriteRegString(reg, HKEY_LOCAL_MACHINE, kOptionsKey, KeyOptions::kNoteNamesValue,
                           *stored);
        EXPECT_EQ(ReadKeyOptions(reg).noteNamesShown, shown);
    }
}

// Any number but 0 turns it on, hence the "2"; a text that is no number leaves it off.
TEST(KeyOptions, VelocityFromTheMouseIsOffUnlessStoredOn) {
    const std::pair<std::optional<const char*>, bool> cases[] = {
        {std::nullopt, false}, {"1", true}, {"0", false}, {"2", true}, {"yes", false}, {"", false},
    };
    for (const auto& [stored, on] : cases) {
        SCOPED_TRACE(stored.value_or("-"));
        test::TempDir dir{"key-options"};
        registry::Registry reg(dir / "registry.db");
        if (stored)
            WriteRegString(reg, HKEY_LOCAL_MACHINE, kOptionsKey,
                           KeyOptions::kVelocityFromMouseValue, *stored);
        EXPECT_EQ(ReadKeyOptions(reg).velocityFromMouse, on);
    }
}

}  // namespace
}  // namespace vornic
