/*
 * Takes the pointer in two steps: a core X grab on Qt's own connection asks whether it is free,
 * then Qt's grab decides the result. Without an X connection, Qt's grab alone is tried.
 */
#include "platform/pointer_grab.h"

#include <QWindow>

#include "platform/qt_xcb.h"

namespace cl {

bool GrabPointer(QWindow* window) {
    if (xcb_connection_t* connection = QtXcbConnection()) {
        const uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                              XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                              XCB_EVENT_MASK_LEAVE_WINDOW;
        const xcb_grab_pointer_cookie_t cookie = xcb_grab_pointer(
            connection, false, static_cast<xcb_window_t>(window->winId()), mask,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
        xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(connection, cookie, nullptr);
        const bool free = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
        // xcb hands over the reply for the caller to free; it is null when the request failed,
        // which counts as not free.
        std::free(reply);
        if (!free) return false;
    }
    return window->setMouseGrabEnabled(true);
}

void UngrabPointer(QWindow* window) {
    window->setMouseGrabEnabled(false);
    if (xcb_connection_t* connection = QtXcbConnection()) {
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
        // xcb only queues the request; unflushed, the pointer could stay held until something else
        // is sent.
        xcb_flush(connection);
    }
}

}  // namespace cl
