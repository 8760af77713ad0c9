/*
 * Translates between PC scan codes, virtual-key codes and key names by linear search through
 * constant tables. The US table holds just letters and digits, and the QWERTZ lookups derive from
 * it by exchanging two letters. The table of named keys also covers punctuation and control keys,
 * and its typed flag decides which rows the lookups by place and by typed key consider. No state
 * changes after start, so the calls need no order. A failed lookup gives kNone, an empty optional
 * or an empty name, depending on the return type.
 */
#include "platform/keypositions/KeyPositions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vornic::keyboard {

namespace {

// The main block of a US keyboard by PC scan code (set 1, the same numbers as Linux evdev).
constexpr std::array<std::pair<uint32_t, char>, 36> kUsKeys{{
    {2, '1'},  {3, '2'},  {4, '3'},  {5, '4'},  {6, '5'},  {7, '6'},  {8, '7'},  {9, '8'},
    {10, '9'}, {11, '0'}, {16, 'Q'}, {17, 'W'}, {18, 'E'}, {19, 'R'}, {20, 'T'}, {21, 'Y'},
    {22, 'U'}, {23, 'I'}, {24, 'O'}, {25, 'P'}, {30, 'A'}, {31, 'S'}, {32, 'D'}, {33, 'F'},
    {34, 'G'}, {35, 'H'}, {36, 'J'}, {37, 'K'}, {38, 'L'}, {44, 'Z'}, {45, 'X'}, {46, 'C'},
    {47, 'V'}, {48, 'B'}, {49, 'N'}, {50, 'M'},
}};

// Beyond the main block's last key (M, scan code 50).
constexpr uint32_t kLastMainBlockScanCode = 58;

// Every key a key map can name. The letters are those of the QWERTZ keyboard at that place.
// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {"TLDE", vk::kGrave, 41, true},
    {"AE01", '1', 2, true},  {"AE02", '2', 3, true},  {"AE03", '3', 4, true},
    {"AE04", '4', 5, true},  {"AE05", '5', 6, true},  {"AE06", '6', 7, true},
    {"AE07", '7', 8, true},  {"AE08", '8', 9, true},  {"AE09", '9', 10, true},
    {"AE10", '0', 11, true}, {"AE11", vk::kMinus, 12, true}, {"AE12", vk::kEquals, 13, true},
    {"AD01", 'Q', 16, true}, {"AD02", 'W', 17, true}, {"AD03", 'E', 18, true},
    {"AD04", 'R', 19, true}, {"AD05", 'T', 20, true}, {"AD06", 'Z', 21, true},
    {"AD07", 'U', 22, true}, {"AD08", 'I', 23, true}, {"AD09", 'O', 24, true},
    {"AD10", 'P', 25, true}, {"AD11", vk::kOpenBracket, 26, true},
    {"AD12", vk::kCloseBracket, 27, true},
    {"AC01", 'A', 30, true}, {"AC02", 'S', 31, true}, {"AC03", 'D', 32, true},
    {"AC04", 'F', 33, true}, {"AC05", 'G', 34, true}, {"AC06", 'H', 35, true},
    {"AC07", 'J', 36, true}, {"AC08", 'K', 37, true}, {"AC09", 'L', 38, true},
    {"AC10", vk::kSemicolon, 39, true}, {"AC11", vk::kQuote, 40, true},
    {"BKSL", vk::kBackslash, 43, true},
    {"LSGT", vk::kLessGreater, 86, true},
    {"AB01", 'Y', 44, true}, {"AB02", 'X', 45, true}, {"AB03", 'C', 46, true},
    {"AB04", 'V', 47, true}, {"AB05", 'B', 48, true}, {"AB06", 'N', 49, true},
    {"AB07", 'M', 50, true}, {"AB08", vk::kComma, 51, true}, {"AB09", vk::kPeriod, 52, true},
    {"AB10", vk::kSlash, 53, true},
    {"SPCE", vk::kSpace, 57, false},
    {"ESC", vk::kEscape, 1, false},
    {"CAPS", vk::kCapsLock, 58, false},
    {"TAB", vk::kTab, 15, false},
    {"BKSP", vk::kBackspace, 14, false},
    {"RTRN", vk::kReturn, 28, false},
    {"LFSH", vk::kLeftShift, 42, false},
    {"RTSH", vk::kRightShift, 54, false},
    {"UP", vk::kUp, 103, false},       {"DOWN", vk::kDown, 108, false},
    {"LEFT", vk::kLeft, 105, false},   {"RGHT", vk::kRight, 106, false},
    {"PGUP", vk::kPageUp, 104, false}, {"PGDN", vk::kPageDown, 109, false},
    {"HOME", vk::kHome, 102, false},   {"END", vk::kEnd, 107, false},
    {"INS", vk::kInsert, 110, false},  {"DELE", vk::kDelete, 111, false},
    {"FK01", vk::kF1 + 0, 59, false},  {"FK02", vk::kF1 + 1, 60, false},
    {"FK03", vk::kF1 + 2, 61, false},  {"FK04", vk::kF1 + 3, 62, false},
    {"FK05", vk::kF1 + 4, 63, false},  {"FK06", vk::kF1 + 5, 64, false},
    {"FK07", vk::kF1 + 6, 65, false},  {"FK08", vk::kF1 + 7, 66, false},
    {"FK09", vk::kF1 + 8, 67, false},  {"FK10", vk::kF1 + 9, 68, false},
    {"FK11", vk::kF1 + 10, 87, false}, {"FK12", vk::kF1 + 11, 88, false},
};
// clang-format on

// Other names of the same keys.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"AC12", "BKSL"},
};

bool SameName(std::string_view a, std::string_view b) {
    // The lengths must match too, so a prefix is no match. Taking the characters as unsigned char
    // matters because toupper is undefined for negative values other than EOF.
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}

}  // namespace

// Expects the platform's offset already taken off: X keycode 29 is scan code 21 here and gives Y.
// Punctuation places such as 12 give kNone.
int16_t UsKeyAtScanCode(uint32_t pcScanCode) {
    for (const auto& [scan, key] : kUsKeys)
        if (scan == pcScanCode) return key;
    return vk::kNone;
}

// The QWERTZ keyboard's digits and letters sit where a US keyboard has them, but for Y and Z,
// which change places.
int16_t QwertzKeyAtScanCode(uint32_t pcScanCode) {
    const int16_t us = UsKeyAtScanCode(pcScanCode);
    // Returning at once keeps the next test from turning the new Z back into Y.
    if (us == 'Y') return 'Z';
    if (us == 'Z') return 'Y';
    return us;
}

std::optional<uint32_t> ScanCodeOfQwertzKey(int16_t keyCode) {
    // Without this check kNone would match scan code 1, which has no letter or digit and so also
    // yields kNone.
    if (keyCode == vk::kNone) return std::nullopt;
    for (uint32_t scan = 1; scan <= kLastMainBlockScanCode; ++scan)
        if (QwertzKeyAtScanCode(scan) == keyCode) return scan;
    return std::nullopt;
}

// Untyped keys are passed over, so 57 (Space) gives kNone, while 21 gives Z and 86 gives
// kLessGreater.
int16_t KeyAtPlace(uint32_t pcScanCode) {
    for (const NamedKey& key : kNamedKeys)
        if (key.typed && key.pcScanCode == pcScanCode) return key.keyCode;
    return vk::kNone;
}

std::span<const NamedKey> NamedKeys() {
    // The span views a constant table and stays valid throughout the program. Its rows are not in
    // scan code order (86 comes before 44), so a caller that needs keyboard order has to sort.
    return kNamedKeys;
}

std::optional<int16_t> KeyCodeOfName(std::string_view name) {
    // The alias is replaced before the search because the main table lacks it: "ac12" becomes
    // "BKSL", which gives 220.
    for (const auto& [alias, canonical] : kAliases)
        if (SameName(name, alias)) name = canonical;
    for (const NamedKey& key : kNamedKeys)
        if (SameName(key.name, name)) return key.keyCode;
    return std::nullopt;
}

std::string_view NameOfKeyCode(int16_t keyCode) {
    if (keyCode == vk::kNone) return {};
    // Each code stands in one row, so the result is unambiguous, and it is the table's own name,
    // not an alias: 220 gives "BKSL".
    for (const NamedKey& key : kNamedKeys)
        if (key.keyCode == keyCode) return key.name;
    return {};
}

// Unlike ScanCodeOfQwertzKey this also finds punctuation: kMinus gives 12 here and nothing there.
// Space, though in the table, gives nothing as it is not typed.
std::optional<uint32_t> ScanCodeOfTypedKey(int16_t keyCode) {
    if (keyCode == vk::kNone) return std::nullopt;
    for (const NamedKey& key : kNamedKeys)
        if (key.typed && key.keyCode == keyCode) return key.pcScanCode;
    return std::nullopt;
}

}  // namespace vornic::keyboard
