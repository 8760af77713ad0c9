#pragma once
// Key codes as the player's key tables know them: the virtual-key codes of the other desktop
// system (A-Z 65-90, digits 48-57, F1-F12 112-123, arrows 37-40, Page Up/Down 33/34, Home 36,
// End 35, Insert 45, Delete 46, Space 32, Esc 27, Caps Lock 20, left and right Shift 160 and
// 161).
//
// Letter and digit keys map one of two ways. By position (the default), the physical key counts:
// it gives the letter or digit that sits there on the QWERTZ keyboard the tables were drawn for
// (KeyPositions.h), whatever the layout prints on it. By letter, the layout counts: Z is the key
// that types Z wherever it sits; the digit row always gives the digits (as the other system does,
// shifted or not, on AZERTY or Czech keyboards too); and a layout whose letter keys give no Latin
// letter (Cyrillic, Greek, ...) plays by the physical key as a US keyboard labels it. A key event
// without a scan code maps by letter either way. The named keys (arrows, page keys, function
// keys, Space, Esc, Shift, Caps Lock ...) are the same in both.

#include <QString>
#include <Qt>
#include <cstdint>
#include <optional>

class QKeyEvent;

namespace vornic::keyboard {

namespace vk {
inline constexpr int16_t kNone = 0;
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
// The two Shift keys apart, as the other system numbers them: the sustain pedal.
inline constexpr int16_t kLeftShift = 160;
inline constexpr int16_t kRightShift = 161;
}  // namespace vk

// How letter and digit keys map to key codes (see above).
enum class KeyMapping : uint8_t { ByPosition, ByLetter };

// What of a key event the translation looks at.
struct KeyFacts {
    int qtKey = 0;
    Qt::KeyboardModifiers modifiers;
    // The physical key as the platform numbers it (nativeScanCode), 0 when unknown.
    uint32_t scanCode = 0;
    // What the platform adds to the PC scan code of a key: 8 for X11 and Wayland keycodes,
    // 0 for PC scan codes; -1 when the platform's numbers are of another kind.
    int scanCodeOffset = -1;
};

// The key code of a key event, kNone for a key the player has no use for.
int16_t VirtualKeyOf(const KeyFacts& key, KeyMapping mapping);
int16_t VirtualKeyOf(const QKeyEvent& event, KeyMapping mapping);

// The scan-code offset of the running platform (see KeyFacts).
int ScanCodeOffsetOfPlatform();

// The PC scan code of the key, when the platform told where the key sits.
std::optional<uint32_t> PcScanCodeOf(const KeyFacts& key);

// The key on a US keyboard at this PC scan code, when it is a letter or a digit of the main
// block; kNone otherwise.
int16_t UsKeyAtScanCode(uint32_t pcScanCode);

// The shift state of the handlers: 1 Shift, 2 Ctrl, 4 Alt.
int16_t ShiftStateOf(Qt::KeyboardModifiers modifiers);

}  // namespace vornic::keyboard
