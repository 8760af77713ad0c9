#pragma once
// Key events turned into key codes as the player's key tables and key maps know them
// (KeyCodes.h).
//
// Letter and digit keys map one of two ways. By position (the default), the physical key counts:
// it gives the letter or digit that sits there on the QWERTZ keyboard the tables were drawn for
// (KeyPositions.h), whatever the layout prints on it. By letter, the layout counts: Z is the key
// that types Z wherever it sits; the digit row always gives the digits (as the other system does,
// shifted or not, on AZERTY or Czech keyboards too); and a layout whose letter keys give no Latin
// letter (Cyrillic, Greek, ...) plays by the physical key as a US keyboard labels it. A key event
// without a scan code maps by letter either way. The named keys (arrows, page keys, function
// keys, Space, Esc, Shift, Caps Lock) are the same in both, and so are the punctuation keys of the
// main block (minus, brackets, comma ...): they count by their place whatever the layout prints
// on them, as a key map names them.

#include <QString>
#include <Qt>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/keypositions/KeyCodes.h"
#include "platform/keypositions/KeyPositions.h"

class QKeyEvent;

namespace vornic::keyboard {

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

// By letter, a layout may type no letter or digit on a key where the QWERTZ keyboard has one
// (AZERTY's comma key sits where QWERTZ has M; Dvorak has a quote, a comma and a period where it
// has Q W E), and type a letter on a key where QWERTZ has punctuation (AZERTY's M sits on the
// place of Ö): then no key would reach the map's line of that place. Such spare keys stand in
// for the places no key reaches, the first spare key (in the order of the scan codes) for the
// first place, and so on: the PC scan code of each spare key, and the key code it plays.
using SpareKeys = std::map<uint32_t, int16_t>;
class KeyLegends;
SpareKeys SpareKeysByLetter(const KeyLegends& legends);

// The key code of a key event, kNone for a key the player has no use for. By letter, a key that
// gives nothing plays the place `spare` gives it.
int16_t VirtualKeyOf(const KeyFacts& key, KeyMapping mapping, const SpareKeys* spare = nullptr);
int16_t VirtualKeyOf(const QKeyEvent& event, KeyMapping mapping, const SpareKeys* spare = nullptr);

// The scan-code offset of the running platform (see KeyFacts).
int ScanCodeOffsetOfPlatform();

// The PC scan code of the key, when the platform told where the key sits.
std::optional<uint32_t> PcScanCodeOf(const KeyFacts& key);

// The shift state of the handlers: 1 Shift, 2 Ctrl, 4 Alt.
int16_t ShiftStateOf(Qt::KeyboardModifiers modifiers);

}  // namespace vornic::keyboard
