/*
 * Turns Qt key events into key strokes, with the X server's help in telling real releases from
 * repeats. Down and Up both translate through VirtualKeyOf; Up then also checks that the key has
 * risen. EnableDetectableAutoRepeat only returns its result: Up goes on querying until
 * SetDetectableAutoRepeat is told.
 */
#include "platform/keyboard/AutoRepeat.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <cstdlib>

#include "platform/keyboard/VirtualKeys.h"
#include "platform/keyboard/X11Connection.h"

#if VORNIC_HAVE_XCB
// The XKB header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

namespace vornic::keyboard {

bool EnableDetectableAutoRepeat() {
#if VORNIC_HAVE_XCB
    xcb_connection_t* connection = QtConnection();
    if (!connection) return false;

    // XKB requires this handshake before a client's other XKB requests; an error comes back as a
    // null reply and counts as unsupported.
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported) return false;

    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* flags = xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
        nullptr);
    // The reply holds the flags now in effect, so a flag the server did not take reads as false.
    const bool on = flags && (flags->value & flag);
    std::free(flags);
    return on;
#else
    return false;
#endif
}

std::optional<bool> IsKeyDownNow(uint32_t nativeScanCode) {
#if VORNIC_HAVE_XCB
    xcb_connection_t* connection = QtConnection();
    if (!connection || nativeScanCode == 0 || nativeScanCode > 255) return std::nullopt;
    xcb_query_keymap_reply_t* keymap =
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!keymap) return std::nullopt;
    // The keymap is 32 bytes, one bit per keycode: keycode 38 is bit 6 of byte 4.
    const bool down = keymap->keys[nativeScanCode / 8] & (1u << (nativeScanCode % 8));
    std::free(keymap);
    return down;
#else
    (void)nativeScanCode;
    return std::nullopt;
#endif
}

KeyInput::KeyInput(DownQuery isKeyDownNow) : isKeyDownNow_(std::move(isKeyDownNow)) {}

std::optional<KeyStroke> KeyInput::Down(const QKeyEvent& event) const {
    const int16_t code = VirtualKeyOf(event, mapping_, &spare_);
    if (code == vk::kNone) return std::nullopt;
    return KeyStroke{code, ShiftStateOf(event.modifiers())};
}

std::optional<KeyStroke> KeyInput::Up(const QKeyEvent& event) const {
    const int16_t code = VirtualKeyOf(event, mapping_, &spare_);
    if (code == vk::kNone || event.isAutoRepeat()) return std::nullopt;
    if (isKeyDownNow_ && !detectable_) {
        const std::optional<bool> down = isKeyDownNow_(event.nativeScanCode());
        // Only a definite "down" drops the release; an unknown answer lets it through, or the note
        // would keep sounding.
        if (down && *down) return std::nullopt;
    }
    return KeyStroke{code, ShiftStateOf(event.modifiers())};
}

}  // namespace vornic::keyboard
