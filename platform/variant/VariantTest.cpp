/*
 * Checks the variant conversions mostly through tables, where each row holds an input, the
 * expected error and the expected value. The locale is passed in wherever a separator matters, so
 * the results do not depend on the environment of the machine that runs them. Rows that expect a
 * failure carry a placeholder value that is not compared. Two of the tests also feed formatted
 * text back into the parser, which ties the writing and reading sides together.
 */
#include <gtest/gtest.h>

#include "platform/variant/Variant.h"

namespace vornic {
namespace {

// Two fixed locales that differ only in the separator, so a text valid in one can be shown to fail
// in the other.
const NumericLocale kDot{'.'};
const NumericLocale kComma{','};

// The pairs 62.5 and 63.5 show that the direction depends on the even neighbour, not on the size.
// 2.4999 and 2.5001 lie beside a half and round normally. The result for -0.5 is a negative zero,
// which compares equal to 0.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double in, out;
    } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},    {-0.5, 0},   {-1.5, -2},
                 {-2.5, -2}, {63.5, 64}, {62.5, 62}, {2.4999, 2}, {2.5001, 3}, {7, 7}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(ParseNumber, ReadsTheLocalesForm) {
    struct Case {
        const char* text;
        NumericLocale loc;
        double value;
        ConvError error;
    } cases[] = {
        {"12", kDot, 12, ConvError::None},
        {"  12  ", kDot, 12, ConvError::None},
        {"\t-24", kDot, -24, ConvError::None},
        {" 0", kDot, 0, ConvError::None},
        {"+7", kDot, 7, ConvError::None},
        {"2880", kDot, 2880, ConvError::None},
        {"808.9", kDot, 808.9, ConvError::None},
        {"808,9", kComma, 808.9, ConvError::None},
        {".5", kDot, 0.5, ConvError::None},
        {"1E3", kDot, 1000, ConvError::None},
        {"808,9", kDot, 0, ConvError::TypeMismatch},  // another locale's separator
        {"808.9", kComma, 0, ConvError::TypeMismatch},
        {"", kDot, 0, ConvError::TypeMismatch},
        {"   ", kDot, 0, ConvError::TypeMismatch},
        {"abc", kDot, 0, ConvError::TypeMismatch},
        {"12abc", kDot, 0, ConvError::TypeMismatch},
        {"1 2", kDot, 0, ConvError::TypeMismatch},
        {"-", kDot, 0, ConvError::TypeMismatch},
        {"1e", kDot, 0, ConvError::TypeMismatch},
        {"1e999", kDot, 0, ConvError::Overflow},
    };
    // The error is compared for each row, and the text is quoted in the message so that blanks in
    // it can be seen.
    for (const auto& c : cases) {
        auto r = ParseNumber(c.text, c.loc);
        EXPECT_EQ(r.error, c.error) << '"' << c.text << '"';
        if (c.error == ConvError::None) {
            // This comparison allows a few units in the last place.
            EXPECT_DOUBLE_EQ(r.value, c.value) << c.text;
        }
    }
}

// Each row states the 16-bit and the 32-bit outcome separately, because the same input may
// overflow one and fit the other. "32767.5" is the sharpest case: it rounds to the even 32768, one
// above the 16-bit limit but well inside 32 bits. "2147483648" does the same to the 32-bit limit.
TEST(Variant, ConvertsToIntegers) {
    struct Case {
        Variant v;
        ConvError e16;
        int16_t v16;
        ConvError e32;
        int32_t v32;
    } cases[] = {
        {Variant(), ConvError::None, 0, ConvError::None, 0},  // empty counts as 0
        {Variant::Text(" 24"), ConvError::None, 24, ConvError::None, 24},
        {Variant::Text("-12"), ConvError::None, -12, ConvError::None, -12},
        {Variant::Text("3.5"), ConvError::None, 4, ConvError::None, 4},
        {Variant::Text("2.5"), ConvError::None, 2, ConvError::None, 2},
        {Variant::Text("32767"), ConvError::None, 32767, ConvError::None, 32767},
        {Variant::Text("32767.5"), ConvError::Overflow, 0, ConvError::None, 32768},
        {Variant::Text("-32768"), ConvError::None, -32768, ConvError::None, -32768},
        {Variant::Text("-32769"), ConvError::Overflow, 0, ConvError::None, -32769},
        {Variant::Text("127000"), ConvError::Overflow, 0, ConvError::None, 127000},
        {Variant::Text("2147483648"), ConvError::Overflow, 0, ConvError::Overflow, 0},
        {Variant::Text(""), ConvError::TypeMismatch, 0, ConvError::TypeMismatch, 0},
        {Variant::Text("x"), ConvError::TypeMismatch, 0, ConvError::TypeMismatch, 0},
        {Variant::Double(127170.0), ConvError::Overflow, 0, ConvError::None, 127170},
        {Variant::Single(808.9f), ConvError::None, 809, ConvError::None, 809},
        {Variant::Int16(-1), ConvError::None, -1, ConvError::None, -1},
        {Variant::Error(ConvError::Overflow), ConvError::Overflow, 0, ConvError::Overflow, 0},
    };
    for (const auto& c : cases) {
        auto a = c.v.ToInt16(kDot);
        auto b = c.v.ToInt32(kDot);
        // The label only names the failing row. For an error variant ToText gives an empty string,
        // so that row has no name in the output.
        auto label = c.v.ToText(kDot).value;
        EXPECT_EQ(a.error, c.e16) << label;
        EXPECT_EQ(b.error, c.e32) << label;
        if (a) {
            EXPECT_EQ(a.value, c.v16) << label;
        }
        if (b) {
            EXPECT_EQ(b.value, c.v32) << label;
        }
    }
}

TEST(Variant, ConvertsToSingleByTheLocale) {
    EXPECT_FLOAT_EQ(Variant::Text("1234,5").ToSingle(kComma).value, 1234.5f);
    EXPECT_EQ(Variant::Text("1234,5").ToSingle(kDot).error, ConvError::TypeMismatch);
    // 1e300 fits a double, so ParseNumber accepts it and the overflow comes from the narrowing in
    // ToSingle.
    EXPECT_EQ(Variant::Text("1e300").ToSingle(kDot).error, ConvError::Overflow);
    EXPECT_EQ(Variant().ToSingle(kDot).value, 0.0f);
}

// One third shows the cut at 15 digits, and -0.0 shows that the sign of a zero is dropped.
TEST(Format, WritesTheGeneralForm) {
    struct Case {
        double v;
        NumericLocale loc;
        const char* text;
    } cases[] = {
        {2880, kDot, "2880"},     {-2880, kDot, "-2880"},   {0, kDot, "0"},
        {-0.0, kDot, "0"},        {127000, kDot, "127000"}, {0.5, kDot, "0.5"},
        {0.5, kComma, "0,5"},     {808.9, kComma, "808,9"}, {1.0 / 3, kDot, "0.333333333333333"},
        {127170, kDot, "127170"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.v, c.loc), c.text) << c.v;
}

// Singles are written with the fewest digits that identify the float, unlike the 15 digits of
// FormatGeneral, under which 808.9f would show the error of its binary form.
TEST(Format, SinglesWriteTheDigitsASingleHolds) {
    const float fractional = 19637.0f / 15.0f;  // a place in twips at a scale of 15 / 1.2
    struct Case {
        float v;
        NumericLocale loc;
        const char* text;
    } cases[] = {
        {2880.0f, kDot, "2880"},   {-15.0f, kDot, "-15"},           {808.9f, kDot, "808.9"},
        {808.9f, kComma, "808,9"}, {fractional, kDot, "1309.1333"},
        // Plain decimals however large or small: no exponent.
        {100000.0f, kDot, "100000"}, {-1234567.0f, kDot, "-1234567"}, {1.5e9f, kDot, "1500000000"},
        {0.0001f, kComma, "0,0001"}, {0.0f, kDot, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Variant::Single(c.v).ToText(c.loc).value, c.text) << c.v;
    // Exact equality is right here: the shortest digits of a float read back to the same float,
    // even by way of the double that ParseNumber returns.
    EXPECT_EQ(Variant::Text(Variant::Single(fractional).ToText(kDot).value).ToSingle(kDot).value,
              fractional);
}

TEST(Format, TextsReadBackAsWritten) {
    for (double v : {2880.0, -15.0, 0.25, 808.9, 1.0 / 3, 127000.0}) {
        for (const NumericLocale& loc : {kDot, kComma}) {
            auto r = ParseNumber(FormatGeneral(v, loc), loc);
            // Stops the test at a failed parse, since the value would then say nothing.
            ASSERT_TRUE(r);
            // Fifteen digits do not restore each double exactly; one third comes back about 3e-16
            // lower. The tolerance grows with large values, and the floor of 1.0 keeps it positive
            // for -15.
            EXPECT_NEAR(r.value, v, 1e-12 * std::max(1.0, v));
        }
    }
}

TEST(Format, SignedHasOneBlankForZeroAndPositive) {
    EXPECT_EQ(FormatSigned(12), " 12");
    EXPECT_EQ(FormatSigned(0), " 0");
    EXPECT_EQ(FormatSigned(-24), "-24");
    // The default locale is harmless here because these texts contain no separator.
    EXPECT_EQ(Variant::Text(FormatSigned(-12)).ToInt16().value, -12);
    EXPECT_EQ(Variant::Text(FormatSigned(0)).ToInt16().value, 0);
}

// An empty variant is false without an error, while an empty text is a mismatch. "yes" is neither
// of the two known words, so it goes on to the number parser and fails there. Int16(2) shows that
// truth is any nonzero number, not just -1.
TEST(Variant, ConvertsToTruthValues) {
    struct Case {
        Variant v;
        ConvError error;
        bool value;
    } cases[] = {
        {Variant(), ConvError::None, false},
        {Variant::Text("True"), ConvError::None, true},
        {Variant::Text(" TRUE "), ConvError::None, true},
        {Variant::Text("false"), ConvError::None, false},
        {Variant::Text("-1"), ConvError::None, true},
        {Variant::Text("0"), ConvError::None, false},
        {Variant::Int16(2), ConvError::None, true},
        {Variant::Text("yes"), ConvError::TypeMismatch, false},
        {Variant::Text(""), ConvError::TypeMismatch, false},
    };
    for (const auto& c : cases) {
        auto r = c.v.ToBool(kDot);
        EXPECT_EQ(r.error, c.error) << c.v.ToText(kDot).value;
        if (r) {
            EXPECT_EQ(r.value, c.value) << c.v.ToText(kDot).value;
        }
    }
}

}  // namespace
}  // namespace vornic
