#include <gtest/gtest.h>

#include <QKeyEvent>
#include <set>
#include <string>
#include <vector>

#include "platform/keyboard/AutoRepeat.h"
#include "platform/keyboard/KeyLegends.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/keypositions/KeyPositions.h"

namespace vornic::keyboard {
namespace {

// X11 keycodes are PC scan codes + 8.
constexpr uint32_t X11(uint32_t pcScanCode) {
    return pcScanCode + 8;
}

// The braces of a KeyFacts hold the Qt key, the modifiers, the native scan code and the number to
// subtract from it to get the PC scan code, with -1 where that number is unknown.
struct TranslationCase {
    const char* what;
    KeyFacts key;
    int16_t expected;
};

TEST(VirtualKeys, TranslatesByLayoutLetterThenByPhysicalKey) {
    const Qt::KeyboardModifiers none;
    const std::vector<TranslationCase> cases = {
        {"letter", {Qt::Key_A, none, X11(30), 8}, 65},
        {"Z on QWERTZ sits where US has Y", {Qt::Key_Z, none, X11(21), 8}, 90},
        {"Y on QWERTZ sits where US has Z", {Qt::Key_Y, none, X11(44), 8}, 89},
        {"Shift+A plays like A", {Qt::Key_A, Qt::ShiftModifier, X11(30), 8}, 65},
        {"digit", {Qt::Key_7, none, X11(8), 8}, 55},
        {"Shift+1 gives the digit", {Qt::Key_Exclam, Qt::ShiftModifier, X11(2), 8}, 49},
        {"AZERTY digit row unshifted", {Qt::Key_Ampersand, none, X11(2), 8}, 49},
        {"Czech digit row letter", {0x011A /* E with caron */, none, X11(3), 8}, 50},
        {"Cyrillic EF at US A", {0x0424, none, X11(30), 8}, 65},
        {"Cyrillic YA at US Z", {0x042F, none, X11(44), 8}, 90},
        {"Greek SIGMA at US S", {0x03A3, none, X11(31), 8}, 83},
        {"Latin letter with no US twin: the place of a punctuation key",
         {Qt::Key_Odiaeresis, none, X11(39), 8},
         186},
        {"Latin letter with no US twin on a letter key", {Qt::Key_Eacute, none, X11(30), 8}, 0},
        {"AZERTY comma where US has M", {Qt::Key_Comma, none, X11(50), 8}, 0},
        {"Cyrillic letter without a scan code", {0x0424, none, 0, 8}, 0},
        {"Cyrillic letter, platform numbers unknown", {0x0424, none, X11(30), -1}, 0},
        {"PC scan codes (offset 0)", {0x0424, none, 30, 0}, 65},
        {"keypad digit", {Qt::Key_1, Qt::KeypadModifier, X11(79), 8}, 0},
        {"keypad 5 without Num Lock", {Qt::Key_Clear, Qt::KeypadModifier, X11(76), 8}, 0},
        {"keypad Up without Num Lock", {Qt::Key_Up, Qt::KeypadModifier, X11(72), 8}, 38},
        {"keypad Page Down without Num Lock",
         {Qt::Key_PageDown, Qt::KeypadModifier, X11(81), 8},
         34},
        {"Space", {Qt::Key_Space, none, X11(57), 8}, 32},
        {"Esc", {Qt::Key_Escape, none, X11(1), 8}, 27},
        {"Page Up", {Qt::Key_PageUp, none, 0, -1}, 33},
        {"Page Down", {Qt::Key_PageDown, none, 0, -1}, 34},
        {"Left", {Qt::Key_Left, none, 0, -1}, 37},
        {"Up", {Qt::Key_Up, none, 0, -1}, 38},
        {"Right", {Qt::Key_Right, none, 0, -1}, 39},
        {"Down", {Qt::Key_Down, none, 0, -1}, 40},
        {"F1", {Qt::Key_F1, none, 0, -1}, 112},
        {"F2", {Qt::Key_F2, none, 0, -1}, 113},
        {"F10", {Qt::Key_F10, none, 0, -1}, 121},
        {"F12", {Qt::Key_F12, none, 0, -1}, 123},
        {"Home", {Qt::Key_Home, none, 0, -1}, 36},
        {"End", {Qt::Key_End, none, 0, -1}, 35},
        {"Insert", {Qt::Key_Insert, none, 0, -1}, 45},
        {"Delete", {Qt::Key_Delete, none, 0, -1}, 46},
        {"Caps Lock", {Qt::Key_CapsLock, none, X11(58), 8}, 20},
        {"the Menu key", {Qt::Key_Menu, none, 0, -1}, 93},
        {"Tab: the arpeggiator's", {Qt::Key_Tab, none, X11(15), 8}, 9},
        {"Backspace", {Qt::Key_Backspace, none, X11(14), 8}, 8},
        {"Enter", {Qt::Key_Return, none, X11(28), 8}, 13},
        {"the keypad's Enter is Enter", {Qt::Key_Enter, Qt::KeypadModifier, X11(96), 8}, 13},
        {"Pause has no use", {Qt::Key_Pause, none, X11(119), 8}, 0},
        {"left Shift: the sustain pedal", {Qt::Key_Shift, Qt::ShiftModifier, X11(42), 8}, 160},
        {"right Shift", {Qt::Key_Shift, Qt::ShiftModifier, X11(54), 8}, 161},
        {"right Shift, PC scan codes", {Qt::Key_Shift, none, 54, 0}, 161},
        {"a Shift the platform cannot place counts as left", {Qt::Key_Shift, none, 0, -1}, 160},
        {"Ctrl has no use", {Qt::Key_Control, Qt::ControlModifier, X11(29), 8}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyOf(c.key, KeyMapping::ByLetter), c.expected) << c.what;
}

// One physical key on several keyboard layouts: what the layout types there, and the key code
// it gives by position (the QWERTZ key at that place) and by letter.
TEST(VirtualKeys, ByPositionThePlaceCountsByLetterTheLayout) {
    // The two expected codes differ where the layout departs from QWERTZ. For the US key at 21 the
    // place gives Z and the letter gives Y. The Russian key there types no Latin letter, so by
    // letter it takes the US key at that place, also Y.
    struct Case {
        const char* layout;
        uint32_t pcScanCode;
        int typed;  // the Qt key of what the layout types there
        int16_t byPosition;
        int16_t byLetter;
    };
    const Case cases[] = {
        {"US", 30, Qt::Key_A, 'A', 'A'},
        {"US", 21, Qt::Key_Y, 'Z', 'Y'},  // the black key between T and U
        {"US", 44, Qt::Key_Z, 'Y', 'Z'},
        {"US", 39, Qt::Key_Semicolon, 186, 186},  // punctuation counts by place in both
        {"US", 12, Qt::Key_Minus, 189, 189},
        {"US", 53, Qt::Key_Slash, 191, 191},
        {"UK", 44, Qt::Key_Z, 'Y', 'Z'},
        {"QWERTZ", 21, Qt::Key_Z, 'Z', 'Z'},
        {"QWERTZ", 44, Qt::Key_Y, 'Y', 'Y'},
        {"QWERTZ", 39, Qt::Key_Odiaeresis, 186, 186},
        {"QWERTZ", 12, Qt::Key_ssharp, 189, 189},
        {"QWERTZ", 86, Qt::Key_Less, 226, 226},
        {"AZERTY", 16, Qt::Key_A, 'Q', 'A'},
        {"AZERTY", 30, Qt::Key_Q, 'A', 'Q'},
        {"AZERTY", 17, Qt::Key_Z, 'W', 'Z'},
        {"AZERTY", 44, Qt::Key_W, 'Y', 'W'},
        {"AZERTY", 50, Qt::Key_Comma, 'M', 0},
        {"AZERTY", 39, Qt::Key_M, 186, 'M'},
        {"AZERTY", 3, Qt::Key_Eacute, '2', '2'},
        {"AZERTY", 11, Qt::Key_Agrave, '0', '0'},
        {"Dvorak", 16, Qt::Key_Apostrophe, 'Q', 0},
        {"Dvorak", 39, Qt::Key_S, 186, 'S'},
        {"Dvorak", 45, Qt::Key_Q, 'X', 'Q'},
        {"Dvorak", 35, Qt::Key_D, 'H', 'D'},
        {"Russian", 30, 0x0424 /* EF */, 'A', 'A'},
        {"Russian", 21, 0x041D /* EN */, 'Z', 'Y'},
        {"Russian", 44, 0x042F /* YA */, 'Y', 'Z'},
        {"Russian", 50, 0x042C /* SOFT SIGN */, 'M', 'M'},
        {"Russian", 7, Qt::Key_6, '6', '6'},
    };
    const Qt::KeyboardModifiers none;
    for (const Case& c : cases) {
        // The same physical key under both numberings: scan code 30 arrives as 38 with offset 8
        // and as 30 with offset 0, and has to give the same codes.
        for (const uint32_t offset : {8u, 0u}) {  // X11 and Wayland keycodes, PC scan codes
            const KeyFacts key{c.typed, none, c.pcScanCode + offset, static_cast<int>(offset)};
            EXPECT_EQ(VirtualKeyOf(key, KeyMapping::ByPosition), c.byPosition)
                << c.layout << " scan code " << c.pcScanCode << " offset " << offset;
            EXPECT_EQ(VirtualKeyOf(key, KeyMapping::ByLetter), c.byLetter)
                << c.layout << " scan code " << c.pcScanCode << " offset " << offset;
        }
        // Shift changes nothing.
        const KeyFacts shifted{c.typed, Qt::ShiftModifier, X11(c.pcScanCode), 8};
        // Only the modifier differs from the loop above, since the Qt key stays the unshifted one.
        // Shift in the mapping by letter is covered by the Shift+A and Shift+1 cases of the first
        // test.
        EXPECT_EQ(VirtualKeyOf(shifted, KeyMapping::ByPosition), c.byPosition) << c.layout;
    }
}

TEST(VirtualKeys, NamedKeysAndKeysWithoutAPlaceMapAlikeInBothMappings) {
    const Qt::KeyboardModifiers none;
    // In the last case the native code 3 is smaller than the offset 8, so there is no PC scan code
    // to derive and the letter Y (89) has to decide, even by position.
    const std::vector<TranslationCase> cases = {
        {"Space", {Qt::Key_Space, none, X11(57), 8}, 32},
        {"Esc", {Qt::Key_Escape, none, X11(1), 8}, 27},
        {"Up", {Qt::Key_Up, none, X11(103), 8}, 38},
        {"keypad Page Up without Num Lock", {Qt::Key_PageUp, Qt::KeypadModifier, X11(73), 8}, 33},
        {"F2", {Qt::Key_F2, none, X11(60), 8}, 113},
        {"left Shift", {Qt::Key_Shift, Qt::ShiftModifier, X11(42), 8}, 160},
        {"right Shift", {Qt::Key_Shift, Qt::ShiftModifier, X11(54), 8}, 161},
        {"keypad digit", {Qt::Key_1, Qt::KeypadModifier, X11(79), 8}, 0},
        {"Ctrl", {Qt::Key_Control, Qt::ControlModifier, X11(29), 8}, 0},
        // Without the key's place, by position falls back to the letter.
        {"no scan code", {Qt::Key_Z, none, 0, 8}, 90},
        {"platform numbers unknown", {Qt::Key_Z, none, X11(44), -1}, 90},
        {"no scan code, Cyrillic", {0x0424, none, 0, 8}, 0},
        {"a key below the offset", {Qt::Key_Y, none, 3, 8}, 89},
    };
    for (const auto& c : cases)
        for (const KeyMapping mapping : {KeyMapping::ByPosition, KeyMapping::ByLetter})
            EXPECT_EQ(VirtualKeyOf(c.key, mapping), c.expected)
                << c.what << (mapping == KeyMapping::ByPosition ? " by position" : " by letter");
}

// Walks the four rows in both directions, from place to key and from key back to place. The scan
// codes within a row have no gaps, so the first one plus the index gives the place: Z is the sixth
// key of its row, 16 + 5 = 21.
TEST(KeyPositions, TheTablesKeyboardIsQwertz) {
    const char* rows[] = {"1234567890", "QWERTZUIOP", "ASDFGHJKL", "YXCVBNM"};
    const uint32_t firstScan[] = {2, 16, 30, 44};
    int keys = 0;
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; rows[r][i]; ++i, ++keys) {
            const uint32_t scan = firstScan[r] + static_cast<uint32_t>(i);
            EXPECT_EQ(QwertzKeyAtScanCode(scan), rows[r][i]) << scan;
            EXPECT_EQ(ScanCodeOfQwertzKey(rows[r][i]), scan) << rows[r][i];
        }
    }
    // 10 + 10 + 9 + 7 keys; the count guards against a row string that was cut short.
    EXPECT_EQ(keys, 36);
    EXPECT_EQ(QwertzKeyAtScanCode(12), 0);  // the key right of 0
    EXPECT_EQ(QwertzKeyAtScanCode(0), 0);
    EXPECT_EQ(ScanCodeOfQwertzKey(32), std::nullopt);  // Space is no key of the rows
    // Code 0 means no key and must not be taken for the first place without a letter.
    EXPECT_EQ(ScanCodeOfQwertzKey(0), std::nullopt);
}

// Key maps name keys by their XKB names: each name is one key, a key of the main block gives
// its code at its place by position (and its place back), and the names read in any case.
TEST(KeyPositions, XkbKeyNames) {
    std::set<std::string_view> names;
    std::set<int16_t> codes;
    int typed = 0;
    // Runs over the whole table, so a new entry is checked without a change here, apart from the
    // count of typed keys below.
    for (const NamedKey& key : NamedKeys()) {
        SCOPED_TRACE(std::string(key.name));
        EXPECT_TRUE(names.insert(key.name).second) << "a name twice";
        // Codes have to be unique because NameOfKeyCode returns the first match: with a code
        // twice, the second name could not be read back.
        EXPECT_TRUE(codes.insert(key.keyCode).second) << "a code twice";
        EXPECT_EQ(KeyCodeOfName(key.name), key.keyCode);
        EXPECT_EQ(NameOfKeyCode(key.keyCode), key.name);
        // Named keys such as Space or Esc give the same code in either mapping, so they must not
        // report a place.
        if (!key.typed) {
            EXPECT_EQ(ScanCodeOfTypedKey(key.keyCode), std::nullopt);
            continue;
        }
        ++typed;
        EXPECT_EQ(KeyAtPlace(key.pcScanCode), key.keyCode);
        EXPECT_EQ(ScanCodeOfTypedKey(key.keyCode), key.pcScanCode);
        // The Qt key is 0, so nothing but the place can lead to the expected code.
        const KeyFacts facts{0, {}, X11(key.pcScanCode), 8};
        EXPECT_EQ(VirtualKeyOf(facts, KeyMapping::ByPosition), key.keyCode);
        // Punctuation places give 0 here and are skipped; for letters and digits this ties the two
        // tables together.
        if (QwertzKeyAtScanCode(key.pcScanCode)) {
            EXPECT_EQ(QwertzKeyAtScanCode(key.pcScanCode), key.keyCode);
        }
    }
    EXPECT_EQ(typed, 36 + 12);  // letters and digits, and twelve punctuation keys
    EXPECT_EQ(KeyCodeOfName("ac01"), 'A');
    EXPECT_EQ(KeyCodeOfName("AD06"), 'Z');  // Z sits where the US keyboard has Y
    // That BKSL itself has a code was shown by the loop, so this cannot pass with both sides
    // empty.
    EXPECT_EQ(KeyCodeOfName("AC12"), KeyCodeOfName("BKSL"));
    EXPECT_EQ(KeyCodeOfName("AC13"), std::nullopt);
    EXPECT_EQ(KeyCodeOfName(""), std::nullopt);
    EXPECT_EQ(NameOfKeyCode(0), "");
    EXPECT_EQ(KeyAtPlace(57), 0);  // Space types nothing to place
}

// The legends of real layouts, compiled from the system's XKB data.
TEST(KeyLegends, WhatTheLayoutPrintsOnTheKey) {
    struct Case {
        const char* layout;
        const char* variant;
        uint32_t pcScanCode;
        const char* legend;
    };
    const Case cases[] = {
        {"us", "", 30, "A"}, {"us", "", 21, "Y"},       {"us", "", 44, "Z"},
        {"us", "", 2, "1"},  {"de", "", 21, "Z"},       {"de", "", 44, "Y"},
        {"de", "", 3, "2"},  // with " shifted
        {"fr", "", 16, "A"}, {"fr", "", 30, "Q"},       {"fr", "", 44, "W"},
        {"fr", "", 50, ","},  // where the others have M
        {"fr", "", 2, "1"},   // & unshifted, 1 shifted
        {"fr", "", 3, "2"},   // é unshifted
        {"ru", "", 30, "Ф"}, {"ru", "", 21, "Н"},       {"ru", "", 44, "Я"},
        {"ru", "", 4, "3"},  {"us", "dvorak", 16, "'"}, {"us", "dvorak", 45, "Q"},
        {"gr", "", 31, "Σ"},
    };
    for (const Case& c : cases) {
        const std::optional<KeyLegends> legends = KeyLegends::OfLayout(c.layout, c.variant);
        // An assertion that ends the test, because the lines below dereference the optional.
        ASSERT_TRUE(legends) << c.layout << " did not compile (xkb-data)";
        EXPECT_TRUE(legends->FromKeymap());
        // The expected labels go through UTF-8 since some of them are not ASCII. Letters are
        // expected as capitals although the layouts type small ones unshifted: the Greek key at 31
        // types a small sigma and is labelled Σ.
        EXPECT_EQ(legends->At(c.pcScanCode), QString::fromUtf8(c.legend))
            << c.layout << "(" << c.variant << ") scan code " << c.pcScanCode;
    }
}

// By letter, the keys a layout leaves without a letter play the places its letters left
// unreached, in keyboard order: every place of the main block is played by some key, so every
// line of a map is within reach.
TEST(VirtualKeys, ByLetterEveryPlaceIsReachedSpareKeysStandingIn) {
    const auto place = [](const char* name) { return KeyCodeOfName(name).value_or(0); };
    const struct {
        const char* layout;
        const char* variant;
        SpareKeys spare;
    } cases[] = {
        {"us", "", {}},
        {"de", "", {}},
        {"ru", "", {}},
        // The comma key, where QWERTZ has M, plays the place of Ö, where AZERTY has M.
        {"fr", "", {{50, place("AC10")}}},
        // The quote, comma and period keys, and the semicolon key, where QWERTZ has Q W E and Y,
        // play the places of S, W, V and Z, where QWERTZ has punctuation.
        {"us",
         "dvorak",
         {{16, place("AC10")}, {17, place("AB08")}, {18, place("AB09")}, {44, place("AB10")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.variant);
        const std::optional<KeyLegends> legends = KeyLegends::OfLayout(c.layout, c.variant);
        ASSERT_TRUE(legends) << "xkb-data";
        const SpareKeys spare = SpareKeysByLetter(*legends);
        EXPECT_EQ(spare, c.spare);
        // Each key as its events come (the Qt key of what it types) plays some place, and
        // together they play every one.
        std::set<int16_t> played;
        for (const NamedKey& key : NamedKeys()) {
            if (!key.typed) continue;
            const QString legend = legends->At(key.pcScanCode);
            const int qtKey = legend.isEmpty() ? 0 : legend[0].toUpper().unicode();
            const KeyFacts facts{qtKey, Qt::NoModifier, X11(key.pcScanCode), 8};
            played.insert(VirtualKeyOf(facts, KeyMapping::ByLetter, &spare));
        }
        for (const NamedKey& key : NamedKeys()) {
            if (key.typed) {
                EXPECT_TRUE(played.contains(key.keyCode)) << key.name;
            }
        }
    }
}

// 86 is the last scan code with an entry, and 100000 checks that a number far past the table gives
// an empty label and not a read out of bounds.
TEST(KeyLegends, UsLegendsStandInAndCoverTheMainBlockOnly) {
    const KeyLegends us = KeyLegends::Us();
    EXPECT_FALSE(us.FromKeymap());
    EXPECT_EQ(us.At(21), "Y");
    EXPECT_EQ(us.At(44), "Z");
    EXPECT_EQ(us.At(11), "0");
    EXPECT_EQ(us.At(12), "-");
    EXPECT_EQ(us.At(86), "<");
    EXPECT_EQ(us.At(57), "");  // Space
    EXPECT_EQ(us.At(15), "");  // Tab
    EXPECT_EQ(us.At(100000), "");
    // A layout's keymap covers the same keys.
    const std::optional<KeyLegends> fr = KeyLegends::OfLayout("fr");
    // Stops here if the layout did not compile, as fr is dereferenced next.
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->At(12), ")");
    // The French keymap does have a Space key; the label stays empty because the US table has none
    // there.
    EXPECT_EQ(fr->At(57), "");
    // An unknown layout has to come back as nothing, not as US legends, so that a caller can tell
    // the two apart.
    EXPECT_FALSE(KeyLegends::OfLayout("no-such-layout"));
}

// Holds only while the tests run without a window system: the offset is then -1, and
// OfWindowSystem gives nothing before it looks for any keymap.
TEST(KeyLegends, WithoutAWindowSystemKeysHaveNoPlaceSoThereAreNoLegends) {
    // No platform that tells a key's place: keys map by letter, and no legend is needed.
    EXPECT_EQ(ScanCodeOffsetOfPlatform(), -1);
    EXPECT_FALSE(KeyLegends::OfWindowSystem());
}

// The counterpart of the QWERTZ walk above, for the US table: here the sixth key of the upper row
// is Y and the lower row starts with Z.
TEST(VirtualKeys, UsKeyboardCoversDigitRowAndThreeLetterRows) {
    const char* rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const uint32_t firstScan[] = {2, 16, 30, 44};
    int letters = 0;
    for (int r = 0; r < 4; ++r)
        for (int i = 0; rows[r][i]; ++i, ++letters)
            EXPECT_EQ(UsKeyAtScanCode(firstScan[r] + static_cast<uint32_t>(i)), rows[r][i]);
    EXPECT_EQ(letters, 36);
    EXPECT_EQ(UsKeyAtScanCode(12), 0);  // minus
    EXPECT_EQ(UsKeyAtScanCode(0), 0);
}

TEST(VirtualKeys, ShiftState) {
    EXPECT_EQ(ShiftStateOf({}), 0);
    EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier), 1);
    // Pins Shift alone at 1 and the three modifiers together at 7; which of Ctrl and Alt counts
    // for how much is left open.
    EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 7);
}

// Makes an event as the window system would deliver it. The scan code is a native one, with the
// offset of 8 already added, and defaults to the A key's place whatever key is passed. The event
// is built directly in the caller's place, so it is never copied.
QKeyEvent Key(QEvent::Type type, int key, bool autoRepeat, uint32_t scan = X11(30)) {
    return QKeyEvent(type, key, Qt::NoModifier, scan, 0, 0, QString(), autoRepeat);
}

TEST(KeyInput, PressesPassRepeatsIncluded) {
    const KeyInput input([](uint32_t) { return std::optional<bool>(true); });
    auto first = input.Down(Key(QEvent::KeyPress, Qt::Key_A, false));
    auto repeat = input.Down(Key(QEvent::KeyPress, Qt::Key_A, true));
    ASSERT_TRUE(first && repeat);
    EXPECT_EQ(first->keyCode, 65);
    EXPECT_EQ(repeat->keyCode, 65);
    // Ctrl translates to 0, no key of the player, and such a press gives nothing at all instead of
    // an event with code 0.
    EXPECT_FALSE(input.Down(Key(QEvent::KeyPress, Qt::Key_Control, false, X11(29))));
    // Shift is the sustain pedal now.
    auto shift = input.Down(Key(QEvent::KeyPress, Qt::Key_Shift, false, X11(42)));
    ASSERT_TRUE(shift);
    EXPECT_EQ(shift->keyCode, 160);
}

// While a key is held, X11 can send a release before each repeated press. A release counts as real
// only if Qt did not mark it as a repeat and the server does not say that the key is still down;
// when the server cannot tell, the release passes, or the note would hang.
TEST(KeyInput, OnlyReleasesOfKeysReallyUpPass) {
    struct Case {
        const char* what;
        bool markedRepeat;
        std::optional<bool> serverSaysDown;
        bool passes;
    };
    const Case cases[] = {
        {"marked as a repeat by Qt", true, false, false},
        {"not marked, but the key is still down", false, true, false},
        {"not marked and up", false, false, true},
        {"not marked, the server cannot tell", false, std::nullopt, true},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> asked;
        const KeyInput input([&](uint32_t scan) {
            asked.push_back(scan);
            return c.serverSaysDown;
        });
        const auto up = input.Up(Key(QEvent::KeyRelease, Qt::Key_A, c.markedRepeat, X11(30)));
        EXPECT_EQ(up.has_value(), c.passes) << c.what;
        // For an unmarked release the server is asked once, with the native code 38 and not the PC
        // scan code 30. For a marked one the test leaves open whether it is asked.
        if (!c.markedRepeat) {
            EXPECT_EQ(asked, std::vector<uint32_t>{X11(30)}) << c.what;
        }
    }
}

TEST(KeyInput, WithDetectableAutoRepeatTheServerIsNotAsked) {
    int asked = 0;
    KeyInput input([&](uint32_t) {
        ++asked;
        return std::optional<bool>(true);
    });
    input.SetDetectableAutoRepeat(true);
    EXPECT_TRUE(input.Up(Key(QEvent::KeyRelease, Qt::Key_A, false)));
    EXPECT_FALSE(input.Up(Key(QEvent::KeyRelease, Qt::Key_A, true)));  // still dropped
    EXPECT_EQ(asked, 0);
}

TEST(KeyInput, WithoutWindowSystemEveryRealReleasePasses) {
    // Offscreen there is no server to ask: the release is taken as it comes.
    EXPECT_FALSE(IsKeyDownNow(X11(30)).has_value());
    EXPECT_FALSE(EnableDetectableAutoRepeat());
    // No function is given here, so KeyInput uses its own way to ask, which has no server to turn
    // to.
    const KeyInput input;
    const auto up = input.Up(Key(QEvent::KeyRelease, Qt::Key_P, false));
    ASSERT_TRUE(up);
    // The event carries the scan code of the A key by default, yet the code is 80, that of P: the
    // letter decides here, not the place.
    EXPECT_EQ(up->keyCode, 80);
}

}  // namespace
}  // namespace vornic::keyboard
