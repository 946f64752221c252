#pragma once
// Qt's own connection to the X server, for the few requests Qt has no call for.

#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

namespace cl {

inline xcb_connection_t* QtXcbConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Sends what Qt has queued now, not at its next turn of the event loop.
inline void FlushToXServer() {
    if (xcb_connection_t* connection = QtXcbConnection()) xcb_flush(connection);
}

// Sends what Qt has queued and waits until the X server has handled it, without running any
// event of the program (QGuiApplication::sync would).
inline void SyncWithXServer() {
    xcb_connection_t* connection = QtXcbConnection();
    if (connection == nullptr) return;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace cl
