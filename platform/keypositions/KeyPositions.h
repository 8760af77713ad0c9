#pragma once
// Where keys sit. The keyboard the player's key tables were drawn for is a QWERTZ keyboard, on
// which Z sits in the upper letter row between T and U and Y at the left of the lower row.
// Playing by position reads the physical key (its PC scan code) and plays the key that sits
// there on this keyboard, so the letter rows form the same piano on US, UK, QWERTZ, AZERTY,
// Dvorak and non-Latin keyboards.
//
// Key maps name keys by their place with the XKB key names (AC01 is the first key of the home
// row, AE01 the digit 1 ...), the names every Linux keymap uses: the same name is the same
// physical key on every layout. No Qt here: the key map reader uses these tables too.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/keypositions/KeyCodes.h"

namespace vornic::keyboard {

// The letter (65-90) or digit (48-57) on the QWERTZ key at this PC scan code (set 1, the same
// numbers as Linux evdev); 0 where that keyboard has no letter or digit.
int16_t QwertzKeyAtScanCode(uint32_t pcScanCode);

// Where the QWERTZ key with this letter or digit sits; nothing for any other key code.
std::optional<uint32_t> ScanCodeOfQwertzKey(int16_t keyCode);

// The key on a US keyboard at this PC scan code, when it is a letter or a digit of the main
// block; kNone otherwise.
int16_t UsKeyAtScanCode(uint32_t pcScanCode);

// The key code of the key at this place when keys play by position: the QWERTZ key's letter or
// digit, or the code of a punctuation key (vk::kMinus ...); kNone for any other place.
int16_t KeyAtPlace(uint32_t pcScanCode);

// A key by its XKB name.
struct NamedKey {
    std::string_view name;  // "AC01", "SPCE", "FK02" ...
    int16_t keyCode;
    uint32_t pcScanCode;
    // A key of the main block whose code depends on the mapping (letters, digits and
    // punctuation); the others (Space, Esc, the arrows ...) give the same code either way.
    bool typed;
};
std::span<const NamedKey> NamedKeys();

// The key code of an XKB key name (any case; AC12, the name some keymaps give the backslash
// key of ISO keyboards, reads as BKSL); nothing for a name no key of the tables has.
std::optional<int16_t> KeyCodeOfName(std::string_view name);
// The XKB name of a key code; empty for a code no key has.
std::string_view NameOfKeyCode(int16_t keyCode);
// The place of the key with this code, when it is a key of the main block.
std::optional<uint32_t> ScanCodeOfTypedKey(int16_t keyCode);

}  // namespace vornic::keyboard
