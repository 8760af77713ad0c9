/*
 * Reads and sets the Caps Lock state of the core keyboard through XKB, on Qt's X connection. Both
 * functions wait for the server's answer, and without a connection or XCB they report failure
 * instead of guessing a state.
 */
#include "platform/keyboard/CapsLock.h"

#include <cstdlib>

#include "platform/keyboard/X11Connection.h"

#if VORNIC_HAVE_XCB
// The XKB header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

namespace vornic::keyboard {

std::optional<bool> CapsLockOn() {
#if VORNIC_HAVE_XCB
    xcb_connection_t* connection = QtConnection();
    if (!connection) return std::nullopt;
    xcb_xkb_get_state_reply_t* state = xcb_xkb_get_state_reply(
        connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (!state) return std::nullopt;
    const bool on = state->lockedMods & XCB_MOD_MASK_LOCK;
    std::free(state);
    return on;
#else
    return std::nullopt;
#endif
}

bool SetCapsLock(bool on) {
#if VORNIC_HAVE_XCB
    xcb_connection_t* connection = QtConnection();
    if (!connection) return false;
    // The mask names Lock alone, so other locked modifiers such as Num Lock stay as they are. This
    // request has no reply; the checked form lets xcb_request_check wait and return an error, or
    // null on success.
    const xcb_void_cookie_t cookie = xcb_xkb_latch_lock_state_checked(
        connection, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK, on ? XCB_MOD_MASK_LOCK : 0,
        /*lockGroup=*/0, /*groupLock=*/0, /*affectModLatches=*/0, /*latchGroup=*/0,
        /*groupLatch=*/0);
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    const bool done = error == nullptr;
    std::free(error);
    return done;
#else
    (void)on;
    return false;
#endif
}

}  // namespace vornic::keyboard
