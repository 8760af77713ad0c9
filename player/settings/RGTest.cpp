/*
 * Exercises ReadRegString and WriteRegString against a real registry file in a temporary
 * directory. The fixture's Read and Write go through the functions under test, while direct calls
 * on the registry plant values the program itself would not write, such as numbers, other text
 * types and texts with a terminator. Two tests also count open handles to show that the reads
 * close their keys.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "player/settings/RG.h"
#include "tests/support/TempDir.h"

namespace vornic {
namespace {

using namespace registry;
namespace fs = std::filesystem;

// The directory is declared before the registry that lives in it, and TearDown closes the registry
// while the directory still exists.
class RGTest : public ::testing::Test {
  protected:
    void SetUp() override { reg_ = std::make_unique<Registry>(tmp_ / "registry.db"); }
    void TearDown() override { reg_.reset(); }
    Variant Read(std::string_view name) {
        return ReadRegString(*reg_, HKEY_LOCAL_MACHINE, kSetupKey, name);
    }
    void Write(std::string_view name, std::string_view text) {
        WriteRegString(*reg_, HKEY_LOCAL_MACHINE, kSetupKey, name, text);
    }

    test::TempDir tmp_{"rg"};
    std::unique_ptr<Registry> reg_;
};

TEST_F(RGTest, WhatCannotBeReadIsEmpty) {
    EXPECT_TRUE(Read("Top").IsEmpty());  // no store, no key
    Write("Top", "2880");
    EXPECT_TRUE(Read("Left").IsEmpty());  // no value
    // From here the value exists but has the wrong type, so the type check is tested rather than
    // the lookup.
    reg_->SetDword(HKEY_LOCAL_MACHINE, kSetupKey, "Vol", 12);
    EXPECT_TRUE(Read("Vol").IsEmpty());  // a number, but not a text
    reg_->SetString(HKEY_LOCAL_MACHINE, kSetupKey, "Sus", "500", REG_EXPAND_SZ);
    EXPECT_TRUE(Read("Sus").IsEmpty());  // text of another type
    EXPECT_EQ(reg_->OpenHandleCount(), 0u);
}

TEST_F(RGTest, ReadsTheTextUpToItsFirstZeroByte) {
    Write("Instr", "12");
    EXPECT_EQ(Read("Instr"), Variant::Text("12"));
    // The explicit length of 5 is needed: built from the literal alone, the view would end at the
    // zero byte and store just "ab".
    Write("Chord", std::string_view("ab\0cd", 5));
    EXPECT_EQ(Read("Chord"), Variant::Text("ab"));
    // A text stored with its terminator, as other tools store it.
    reg_->SetString(HKEY_LOCAL_MACHINE, kSetupKey, "Top", std::string_view("15\0", 3));
    EXPECT_EQ(Read("Top"), Variant::Text("15"));
}

TEST_F(RGTest, AnEmptyTextIsNotEmpty) {
    // A stored text of size 0 takes the path without a zero byte and comes back as a text, not as
    // an empty Variant.
    Write("Octave", "");
    Variant v = Read("Octave");
    EXPECT_EQ(v, Variant::Text(""));
    EXPECT_EQ(v.ToInt16().error, ConvError::TypeMismatch);  // the restore step is skipped
    EXPECT_EQ(Variant().ToInt16().value, 0);                // while empty gives 0
}

TEST_F(RGTest, VeryLongTextsOverflowOnlyBeforeAZeroByte) {
    // With 32766 characters the zero byte is at position 32767, the largest a signed 16-bit number
    // holds; one character more tips it over.
    std::string before(32766, 'x');
    reg_->SetString(HKEY_LOCAL_MACHINE, kSetupKey, "Fits", before + '\0');
    EXPECT_EQ(Read("Fits"), Variant::Text(before));
    std::string at(32767, 'x');
    reg_->SetString(HKEY_LOCAL_MACHINE, kSetupKey, "Overflows", at + '\0');
    EXPECT_TRUE(Read("Overflows").IsError());
    Write("NoZero", at);  // the program's own writes carry no zero byte: read whole
    EXPECT_EQ(Read("NoZero"), Variant::Text(at));
    EXPECT_EQ(reg_->OpenHandleCount(), 0u);
}

TEST_F(RGTest, WritesCreateTheKeysAndReplaceTheValue) {
    // FormatSigned keeps a leading space where a minus would stand, and the space must survive
    // storage.
    Write("Octave", FormatSigned(0));
    EXPECT_EQ(Read("Octave"), Variant::Text(" 0"));
    Write("Octave", FormatSigned(-12));
    EXPECT_EQ(Read("Octave"), Variant::Text("-12"));
    EXPECT_EQ(Read("Octave").ToInt16().value, -12);
    // Opening a key above the one written shows that the missing parents were created too.
    HKEY key = 0;
    EXPECT_EQ(reg_->RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Brennow Software", &key),
              ERROR_SUCCESS);
    reg_->RegCloseKey(key);
}

TEST_F(RGTest, EverySettingReadsBackAsWritten) {
    // The numbers are compared as doubles because 127000 does not fit 16 bits and -1234.5 has a
    // fraction.
    const NumericLocale& loc = NumericLocale::User();
    struct Case {
        const char* name;
        std::string text;
        double value;
    } cases[] = {
        {"Top", FormatGeneral(2880, loc), 2880},
        {"Left", FormatGeneral(-1234.5, loc), -1234.5},
        {"ModeL", "1", 1},
        {"Instr", "-1", -1},
        {"Chord", "10", 10},
        {"Vol", FormatGeneral(127000, loc), 127000},
        {"Sus", FormatGeneral(50000, loc), 50000},
        {"Octave", FormatSigned(24), 24},
    };
    // All values are written before the first is read, so a write that disturbed another setting
    // would show.
    for (const auto& c : cases) Write(c.name, c.text);
    for (const auto& c : cases) {
        Variant v = Read(c.name);
        EXPECT_EQ(v, Variant::Text(c.text)) << c.name;
        EXPECT_DOUBLE_EQ(v.ToDouble().value, c.value) << c.name;
    }
    EXPECT_EQ(Read("Top").GetText(), "2880");
    EXPECT_EQ(Read("Octave").GetText(), " 24");
}

}  // namespace
}  // namespace vornic
