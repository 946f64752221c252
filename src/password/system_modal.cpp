#include "password/system_modal.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <xcb/xcb.h>

namespace cl {
namespace {

xcb_connection_t* XcbConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Qt's pointer grab goes through XInput 2 and reports success even when the server answered
// AlreadyGrabbed. A core grab first tells whether the pointer is free; Qt's grab then
// replaces it (same client), so that Qt still routes the clicks to the widget under the
// pointer.
bool GrabPointer(QWindow* window) {
    if (xcb_connection_t* connection = XcbConnection()) {
        const uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                              XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                              XCB_EVENT_MASK_LEAVE_WINDOW;
        const xcb_grab_pointer_cookie_t cookie = xcb_grab_pointer(
            connection, false, static_cast<xcb_window_t>(window->winId()), mask,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
        xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(connection, cookie, nullptr);
        const bool free = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        if (!free) return false;
    }
    return window->setMouseGrabEnabled(true);
}

void UngrabPointer(QWindow* window) {
    window->setMouseGrabEnabled(false);
    if (xcb_connection_t* connection = XcbConnection()) {
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
}

}  // namespace

SystemModalGrab::SystemModalGrab(QWidget* dialog) : QObject(dialog), dialog_(dialog) {
    retry_.setInterval(50);
    connect(&retry_, &QTimer::timeout, this, &SystemModalGrab::TryGrab);
    dialog_->installEventFilter(this);
}

bool SystemModalGrab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dialog_) {
        if (event->type() == QEvent::Show) Shown();
        else if (event->type() == QEvent::Hide) Release();
    }
    return false;
}

void SystemModalGrab::Shown() {
    dialog_->raise();
    dialog_->activateWindow();
    // The window is not exposed yet: the first try waits for the event loop.
    retry_.start(0);
}

void SystemModalGrab::TryGrab() {
    retry_.setInterval(50);
    QWindow* window = dialog_->windowHandle();
    if (window == nullptr || !dialog_->isVisible() || !window->isExposed()) return;
    if (QWidget* grabber = QWidget::keyboardGrabber(); grabber != nullptr && grabber != dialog_)
        grabber->releaseKeyboard();
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber != nullptr && grabber != dialog_)
        grabber->releaseMouse();
    if (!keyboard_) keyboard_ = window->setKeyboardGrabEnabled(true);
    if (!pointer_) pointer_ = GrabPointer(window);
    if (keyboard_ && pointer_) {
        retry_.stop();
        dialog_->activateWindow();
    }
}

void SystemModalGrab::Release() {
    retry_.stop();
    QWindow* window = dialog_->windowHandle();
    if (window != nullptr) {
        if (keyboard_) window->setKeyboardGrabEnabled(false);
        if (pointer_) UngrabPointer(window);
    }
    keyboard_ = false;
    pointer_ = false;
}

}  // namespace cl
