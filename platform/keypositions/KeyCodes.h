#pragma once
// Key codes as the player's key tables and key maps know them: the virtual-key codes of the other
// desktop system. Letters are their capitals (65-90) and digits their characters (48-57); the
// punctuation keys of the main block carry the codes that system gives them on a US keyboard,
// and here name the key's place whatever the layout prints on it.

#include <cstdint>

namespace vornic::keyboard::vk {

inline constexpr int16_t kNone = 0;
inline constexpr int16_t kBackspace = 8;
inline constexpr int16_t kTab = 9;
inline constexpr int16_t kReturn = 13;  // Enter, of the main block or the keypad
inline constexpr int16_t kSpace = 32;
inline constexpr int16_t kEscape = 27;
inline constexpr int16_t kPageUp = 33;
inline constexpr int16_t kPageDown = 34;
inline constexpr int16_t kEnd = 35;
inline constexpr int16_t kHome = 36;
inline constexpr int16_t kLeft = 37;
inline constexpr int16_t kUp = 38;
inline constexpr int16_t kRight = 39;
inline constexpr int16_t kDown = 40;
inline constexpr int16_t kInsert = 45;
inline constexpr int16_t kDelete = 46;
inline constexpr int16_t kDigit0 = 48;
inline constexpr int16_t kLetterA = 65;
inline constexpr int16_t kF1 = 112;  // F1 to F12 follow on: 112 to 123
inline constexpr int16_t kCapsLock = 20;
// The Menu key (the "application" key right of the space bar).
inline constexpr int16_t kMenu = 93;
// The two Shift keys apart: the sustain pedal.
inline constexpr int16_t kLeftShift = 160;
inline constexpr int16_t kRightShift = 161;
// The punctuation keys by their place on a US keyboard.
inline constexpr int16_t kSemicolon = 186;     // right of L
inline constexpr int16_t kEquals = 187;        // right of minus
inline constexpr int16_t kComma = 188;         // right of M
inline constexpr int16_t kMinus = 189;         // right of 0
inline constexpr int16_t kPeriod = 190;        // right of the comma
inline constexpr int16_t kSlash = 191;         // right of the period
inline constexpr int16_t kGrave = 192;         // left of 1
inline constexpr int16_t kOpenBracket = 219;   // right of P
inline constexpr int16_t kBackslash = 220;     // above Enter, or left of it on ISO keyboards
inline constexpr int16_t kCloseBracket = 221;  // right of the open bracket
inline constexpr int16_t kQuote = 222;         // right of the semicolon
inline constexpr int16_t kLessGreater = 226;   // the ISO keyboards' key left of the lower row

}  // namespace vornic::keyboard::vk
