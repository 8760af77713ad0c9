#pragma once
// The keyboard the player's key tables were drawn for: a QWERTZ keyboard, on which Z sits in the
// upper letter row between T and U and Y at the left of the lower row. Playing by position reads
// the physical key (its PC scan code) and plays the key that sits there on this keyboard, so the
// letter rows form the same piano on US, UK, QWERTZ, AZERTY, Dvorak and non-Latin keyboards.

#include <cstdint>
#include <optional>

namespace vornic::keyboard {

// The letter (65-90) or digit (48-57) on the QWERTZ key at this PC scan code (set 1, the same
// numbers as Linux evdev); 0 where that keyboard has no letter or digit.
int16_t QwertzKeyAtScanCode(uint32_t pcScanCode);

// Where the QWERTZ key with this letter or digit sits; nothing for any other key code.
std::optional<uint32_t> ScanCodeOfQwertzKey(int16_t keyCode);

}  // namespace vornic::keyboard
