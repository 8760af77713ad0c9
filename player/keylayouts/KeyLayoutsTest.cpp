/*
 * Checks the two layout tables through the lookups that read them: code to index, index to code,
 * and code to control key. The note tests walk a string of key labels whose positions are the
 * expected indices, so table and string must agree in both directions. The others pin down which
 * codes are controls in which mode, and which codes have to stay free in both.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "player/keylayouts/KeyLayouts.h"

namespace vornic {
namespace {

// The keys of each layout from its lowest note up, as their labels read.
constexpr const char* kModeIKeys = "AWSEDFTGZHUJKOLP";
// Position in the string is the key index, and the character doubles as the key code, since the
// codes of letters and digits equal their capital ASCII values: 'Y' is 89 and plays index 0.
constexpr const char* kModeIIKeys = "YSXDCVGBHNJMQ2W3ER5T6Z7UI9O0P";

TEST(KeyLayouts, EveryNoteKeyPlaysItsIndexAndEveryIndexHasOneKey) {
    struct Case {
        const KeyLayout& layout;
        std::string keys;
        int count;
    };
    for (const Case& c :
         {Case{kModeI, kModeIKeys, kModeIKeyCount}, Case{kModeII, kModeIIKeys, kModeIIKeyCount}}) {
        // The sizes are asserted first, because the loop below indexes the string up to count.
        ASSERT_EQ(static_cast<int>(c.keys.size()), c.count);
        ASSERT_EQ(static_cast<int>(c.layout.noteKeys.size()), c.count);
        for (int i = 0; i < c.count; ++i) {
            const auto code = static_cast<int16_t>(c.keys[static_cast<size_t>(i)]);
            // The table has count entries and each index from 0 to count - 1 must be found, so no
            // index can be there twice. A code listed twice would fail here, as the lookup stops
            // at its first entry.
            EXPECT_EQ(NoteIndexOf(c.layout, code), i) << c.keys[static_cast<size_t>(i)];
            EXPECT_EQ(KeyCodeOf(c.layout, static_cast<int16_t>(i)), code);
            EXPECT_EQ(ControlKeyOf(c.layout, code), nullptr) << "note key is also a control key";
        }
        EXPECT_FALSE(KeyCodeOf(c.layout, static_cast<int16_t>(c.count)));
        EXPECT_FALSE(KeyCodeOf(c.layout, -1));
    }
}

// Shift is the sustain pedal, so no table may play or step anything with it.
TEST(KeyLayouts, NoTableUsesShift) {
    const int16_t shiftKeys[] = {16 /* either Shift */, 160, 161};
    for (const KeyLayout* layout : {&kModeI, &kModeII})
        for (int16_t code : shiftKeys) {
            EXPECT_FALSE(NoteIndexOf(*layout, code)) << code;
            EXPECT_EQ(ControlKeyOf(*layout, code), nullptr) << code;
        }
}

TEST(KeyLayouts, SameLetterPlaysDifferentIndicesInTheTwoLayouts) {
    EXPECT_EQ(NoteIndexOf(kModeI, 'S'), 2);
    EXPECT_EQ(NoteIndexOf(kModeII, 'S'), 1);
    EXPECT_EQ(NoteIndexOf(kModeI, 'P'), 15);
    EXPECT_EQ(NoteIndexOf(kModeII, 'P'), 28);
    EXPECT_FALSE(NoteIndexOf(kModeI, 'Y'));   // Y plays only in mode II
    EXPECT_FALSE(NoteIndexOf(kModeII, 'A'));  // A plays only in mode I
    // These digits sit where the piano has no black key: 4 falls between E and F, 8 between B and
    // C, and 1 lies left of the C on Q.
    for (char digit : std::string("148")) EXPECT_FALSE(NoteIndexOf(kModeII, digit)) << digit;
}

TEST(KeyLayouts, ControlKeys) {
    using A = ControlAction;
    struct Case {
        int16_t code;
        A modeI;
        A modeII;
    };
    const Case shared[] = {
        {38, A::PreviousInstrument, A::PreviousInstrument},
        {40, A::NextInstrument, A::NextInstrument},
        {37, A::PreviousChord, A::PreviousChord},
        {39, A::NextChord, A::NextChord},
        {33, A::PitchUp, A::PitchUp},
        {34, A::PitchDown, A::PitchDown},
    };
    for (const Case& c : shared) {
        // An assertion and not an expectation, since the pointers are dereferenced just below.
        ASSERT_NE(ControlKeyOf(kModeI, c.code), nullptr) << c.code;
        ASSERT_NE(ControlKeyOf(kModeII, c.code), nullptr) << c.code;
        EXPECT_EQ(ControlKeyOf(kModeI, c.code)->action, c.modeI);
        EXPECT_EQ(ControlKeyOf(kModeII, c.code)->action, c.modeII);
    }
    // Octave buttons 0-8: digits 1-9 in mode I, F2-F10 in mode II.
    for (int16_t button = 0; button < 9; ++button) {
        const ControlKey* digit = ControlKeyOf(kModeI, static_cast<int16_t>('1' + button));
        const ControlKey* function = ControlKeyOf(kModeII, static_cast<int16_t>(113 + button));
        ASSERT_TRUE(digit && function) << button;
        EXPECT_EQ(digit->action, A::Octave);
        EXPECT_EQ(digit->octaveIndex, button);
        EXPECT_EQ(function->action, A::Octave);
        EXPECT_EQ(function->octaveIndex, button);
        EXPECT_EQ(ControlKeyOf(kModeI, static_cast<int16_t>(113 + button)), nullptr);
    }
    EXPECT_EQ(ControlKeyOf(kModeI, '0'), nullptr);
    for (char digit : std::string("1234567890"))
        EXPECT_EQ(ControlKeyOf(kModeII, digit), nullptr) << digit;
    EXPECT_EQ(ControlKeyOf(kModeI, 32), nullptr);  // Space and Esc belong to neither layout
    EXPECT_EQ(ControlKeyOf(kModeII, 27), nullptr);
}

}  // namespace
}  // namespace vornic
