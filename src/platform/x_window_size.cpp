/*
 * Asks the X server for a window's geometry over Qt's own connection, waits for the reply and
 * returns its width and height.
 */
#include "platform/x_window_size.h"

#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

namespace cl {

std::optional<QSize> XWindowSize(quint32 window) {
    // The native interface is null when Qt does not run on X11, so a Wayland run gets nullopt.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), &error);
    std::free(error);  // a BadWindow or BadDrawable: the window is gone
    if (reply == nullptr) return std::nullopt;
    const QSize size(reply->width, reply->height);
    std::free(reply);
    return size;
}

}  // namespace cl
