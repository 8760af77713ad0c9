#pragma once
// The Caps Lock key's lock, which its light shows: read and set where the window system lets a
// program do so. On X11 through XKB, on Qt's own connection to the server. A Wayland compositor
// keeps the keyboard's locks to itself: a client can neither read nor set them there.

#include <optional>

namespace vornic::keyboard {

// Whether Caps Lock is locked now; nothing where it cannot be read.
std::optional<bool> CapsLockOn();

// Locks or unlocks Caps Lock, its light with it. False where the window system does not let a
// program do it, or refused.
bool SetCapsLock(bool on);

}  // namespace vornic::keyboard
