/*
 * Provides two black top-level windows for video on the primary screen: one covers it and turns
 * input into signals, the other is sized to the clip and centred. Both take their geometry from
 * the same helper and set it before they show. Stopping the clip is left to whoever receives the
 * signals.
 */
#include "platform/fullscreen_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include "platform/window_look.h"

namespace cl {
namespace {

QRect PrimaryScreenGeometry() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // The fallback keeps the geometry usable when Qt reports no screen.
    return screen ? screen->geometry() : QRect(0, 0, 640, 480);
}

}  // namespace

FullscreenWindow::FullscreenWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("videoFullscreenWindow"));
    setWindowTitle(QStringLiteral("Cinelume Video"));
    PaintBlack(this);
    setCursor(Qt::BlankCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void FullscreenWindow::CoverScreen() {
    // Geometry set by hand: without a window manager a full-screen state stays 640 x 480.
    setGeometry(PrimaryScreenGeometry());
}

void FullscreenWindow::ShowOverScreen() {
    CoverScreen();
    show();
    // A clip that starts behind an open password dialog must not cover it.
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        // Returning here also leaves the activation, and so the keyboard, with the dialog.
        dialog->raise();
        return;
    }
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void FullscreenWindow::keyPressEvent(QKeyEvent* event) {
    // Escape and space emit both signals, StopRequested first; other keys emit Input alone.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) emit StopRequested();
    emit Input();
    event->accept();
}

void FullscreenWindow::mousePressEvent(QMouseEvent* event) {
    emit StopRequested();
    emit Input();
    event->accept();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so a double
// click emits both signals twice.
void FullscreenWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    emit StopRequested();
    emit Input();
    event->accept();
}

OwnVideoWindow::OwnVideoWindow() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("videoOwnWindow"));
    setWindowTitle(QStringLiteral("Cinelume Video"));
    PaintBlack(this);
}

void OwnVideoWindow::SetCentred(QSize frameSize) {
    // A size with either side at zero or below counts as empty: 0 x 240 becomes 320 x 240.
    if (frameSize.isEmpty()) frameSize = QSize(320, 240);
    const QRect screen = PrimaryScreenGeometry();
    // On a 1920 x 1080 screen at the origin the centre is (959, 539), so a 320 x 240 frame starts
    // at (799, 419).
    setGeometry(QRect(screen.center() - QPoint(frameSize.width() / 2, frameSize.height() / 2), frameSize));
}

void OwnVideoWindow::ShowCentred(QSize frameSize) {
    SetCentred(frameSize);
    show();
    raise();
}

}  // namespace cl
