#pragma once
// Qt's own connection to the X server, for the keyboard pieces that ask the server themselves
// (auto-repeat, the key map, the keymap). Only where Qt runs on X11: null elsewhere.

#if VORNIC_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>

namespace vornic::keyboard {

inline xcb_connection_t* QtConnection() {
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace vornic::keyboard
#endif
