/*
 * Turns a running show/hide count into at most one entry on Qt's override cursor stack. ShowCursor
 * moves the count, and Apply compares its sign with blanked_.
 */
#include "platform/qt_cursor_display.h"

#include <QCursor>
#include <QGuiApplication>

#include "platform/hidden_pointer.h"

namespace cl {
namespace {

bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

QtCursorDisplay::~QtCursorDisplay() {
    if (blanked_ && HaveGuiApplication()) QGuiApplication::restoreOverrideCursor();
}

int QtCursorDisplay::ShowCursor(bool show) {
    count_ += show ? 1 : -1;
    Apply();
    return count_;
}

QPoint QtCursorDisplay::GetCursorPos() const { return QCursor::pos(); }

void QtCursorDisplay::Apply() {
    if (!HaveGuiApplication()) return;
    const bool hide = count_ < 0;
    // Acts only when the sign changes: 0 to -1 pushes one cursor, -1 to -2 nothing, and -1 to 0
    // pops it.
    if (hide == blanked_) return;
    if (hide)
        QGuiApplication::setOverrideCursor(HiddenPointer());
    else
        QGuiApplication::restoreOverrideCursor();
    blanked_ = hide;
}

}  // namespace cl
