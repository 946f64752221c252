#include "password/system_modal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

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

SystemModalPlacement::SystemModalPlacement(QWidget* dialog) : QObject(dialog), dialog_(dialog) {
    dialog_->installEventFilter(this);
}

bool SystemModalPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dialog_ && event->type() == QEvent::Show) Shown();
    return false;
}

void SystemModalPlacement::Disable() { disabled_ = true; }

void SystemModalPlacement::Shown() {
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
}

void SystemModalPlacement::ShowOverFocusWindow() {
    // A compositor opens the dialog on the output that has the keyboard, and keeps it behind
    // the full-screen window there unless it belongs to that window; its parent may be full
    // screen on another output. The window it belongs to is set before it is mapped (the show
    // event comes first).
    QWindow* window = dialog_->windowHandle();
    QWindow* focus = QGuiApplication::focusWindow();
    if (window != nullptr && focus != nullptr && focus != window) window->setTransientParent(focus);
}

}  // namespace cl
