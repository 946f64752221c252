#include "password/system_modal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "platform/pointer_grab.h"
#include "platform/session_platform.h"

namespace cl {

void ShowInsideWindow(QDialog& dialog, QWidget* host) {
    dialog.setParent(host, Qt::Widget);
    // A window of its own: host may hold one (the video area) that would draw over it.
    dialog.setAttribute(Qt::WA_NativeWindow);
    // host is black: a child takes its colours.
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);
}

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

void SystemModalGrab::Disable() {
    disabled_ = true;
    Release();
}

void SystemModalGrab::Shown() {
    if (disabled_) return;
    if (!dialog_->isWindow()) {
        // Drawn inside a window that has the keyboard already. Its own window must not be modal:
        // that would block the window around it, which gets the keys. (Qt makes the window
        // modal only after this show event.)
        dialog_->setAttribute(Qt::WA_ShowModal, false);
        return;
    }
    if (IsWayland()) {
        ShowOverFocusWindow();
        return;
    }
    dialog_->raise();
    dialog_->activateWindow();
    // The window is not exposed yet: the first try waits for the event loop.
    retry_.start(0);
}

void SystemModalGrab::ShowOverFocusWindow() {
    // A compositor opens the dialog on the output that has the keyboard, and keeps it behind
    // the full-screen window there unless it belongs to that window; its parent may be full
    // screen on another output. The window it belongs to is set before it is mapped (the show
    // event comes first). No Wayland client can grab: the saver asks the compositor to hold its
    // key bindings back instead.
    QWindow* window = dialog_->windowHandle();
    QWindow* focus = QGuiApplication::focusWindow();
    if (window != nullptr && focus != nullptr && focus != window) window->setTransientParent(focus);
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
