#pragma once
// A held key must reach the player as repeated presses and one release when it really goes up;
// a release in the middle would stop a held note and start it again at the repeat rate. The X
// server reports repeats as release + press pairs unless the client asks for "detectable"
// auto-repeat, and Qt's own guess at which releases are repeats peeks at the queue and loses
// the race now and then. So: ask the server for detectable auto-repeat, drop what Qt marks as a
// repeated release, and ask the server whether a released key is in fact still down.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/keyboard/VirtualKeys.h"

class QKeyEvent;

namespace vornic::keyboard {

// Asks the window system to report a held key as presses and a single release. True when it
// agreed; false where there is no such thing (not X11, no XKB on the server).
bool EnableDetectableAutoRepeat();

// Whether the key of this native scan code is down right now, asked of the window system;
// nothing when it cannot tell (not X11).
std::optional<bool> IsKeyDownNow(uint32_t nativeScanCode);

// One key event as the player's handlers take it.
struct KeyStroke {
    int16_t keyCode = 0;
    int16_t shift = 0;
};

// Turns the focus widget's key events into the player's key-down and key-up calls: every press
// of a known key passes (repeats too: control keys repeat, the held flags stop note repeats);
// a release passes only when the key really went up.
class KeyInput {
  public:
    using DownQuery = std::function<std::optional<bool>(uint32_t nativeScanCode)>;
    explicit KeyInput(DownQuery isKeyDownNow = IsKeyDownNow);

    std::optional<KeyStroke> Down(const QKeyEvent& event) const;
    std::optional<KeyStroke> Up(const QKeyEvent& event) const;

    // With detectable auto-repeat on, the server sends a release only when the key went up, so
    // the round trip of asking it (about 50 µs) is saved.
    void SetDetectableAutoRepeat(bool on) { detectable_ = on; }

    // How letter and digit keys map to key codes; by position unless told otherwise.
    void SetMapping(KeyMapping mapping) { mapping_ = mapping; }
    KeyMapping Mapping() const { return mapping_; }
    // By letter, the places the layout's spare keys play (SpareKeysByLetter).
    void SetSpareKeys(SpareKeys spare) { spare_ = std::move(spare); }
    const SpareKeys& Spare() const { return spare_; }

  private:
    DownQuery isKeyDownNow_;
    bool detectable_ = false;
    KeyMapping mapping_ = KeyMapping::ByPosition;
    SpareKeys spare_;
};

}  // namespace vornic::keyboard
