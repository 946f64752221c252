#pragma once
// The X tools the tests look and act through: xdotool for windows and input, xwininfo for
// geometry, ImageMagick's import for pictures. Each takes the environment of the X server to
// use; an empty one is the test's own display.

#include <QColor>
#include <QImage>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>

namespace cl::test {

// Visible windows whose title matches the regular expression (case-insensitive).
QStringList VisibleWindowsNamed(const QString& pattern, const QProcessEnvironment& environment = {});
// Visible top-level windows of the class (WM_CLASS), exactly.
QStringList VisibleWindowsOfClass(const QString& windowClass, const QProcessEnvironment& environment = {});
// Visible top-level windows of a process.
QStringList VisibleWindowsOf(qint64 pid, const QProcessEnvironment& environment = {});
// The window that has the keyboard focus.
QString FocusedWindow(const QProcessEnvironment& environment = {});
// A window's position and size on the root, in device pixels.
QRect WindowGeometry(const QString& window, const QProcessEnvironment& environment = {});

void MovePointer(int x, int y);
void PressKey(const QString& key, const QProcessEnvironment& environment = {});  // "shift", "Escape", "Return"
void TypeText(const QString& text);  // as typed on a keyboard, 20 ms between the keys

// A picture of a window ("root": the whole screen); a null image when import fails.
QImage Screenshot(const QString& window = QStringLiteral("root"), const QProcessEnvironment& environment = {});

// Waits until the centre of the test's own screen shows the colour (a saver playing a clip).
bool WaitForScreenCentre(QColor colour, int timeoutMs = 10000);

// Whether the pixel is within tolerance of the colour on every channel.
bool Near(QRgb pixel, QColor colour, int tolerance = 60);

}  // namespace cl::test
