/*
 * Runs command-line X tools as child processes and turns what they print into Qt values. Window
 * ids stay the strings that xdotool prints and can be passed as they are to WindowGeometry and
 * Screenshot. Exit codes are not looked at here: a tool that prints nothing gives an empty list, a
 * rectangle of zeros or a null image. WaitForScreenCentre builds on Screenshot and Near, repeating
 * them until the colour appears or time runs out.
 */
#include "support/x_tools.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <cstdlib>

#include "support/child_process.h"
#include "support/wait.h"

namespace cl::test {
namespace {

QByteArray XDoTool(const QStringList& arguments, const QProcessEnvironment& environment = {}) {
    return RunTool(QStringLiteral("xdotool"), arguments, environment, 10000).output;
}

// xdotool prints one id per line. Skipping empty parts drops the piece after the last newline, so
// no output gives an empty list and not one empty string.
QStringList Lines(const QByteArray& output) {
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

QStringList VisibleWindowsNamed(const QString& pattern, const QProcessEnvironment& environment) {
    return Lines(XDoTool({"search", "--onlyvisible", "--name", pattern}, environment));
}

QStringList VisibleWindowsOfClass(const QString& windowClass, const QProcessEnvironment& environment) {
    // xdotool takes a regular expression. Escaped and anchored, "a.b" matches neither "axb" nor
    // "a.bc".
    const QString exactly = QLatin1Char('^') + QRegularExpression::escape(windowClass) + QLatin1Char('$');
    return Lines(XDoTool({"search", "--onlyvisible", "--class", exactly}, environment));
}

QStringList VisibleWindowsOf(qint64 pid, const QProcessEnvironment& environment) {
    return Lines(XDoTool({"search", "--onlyvisible", "--pid", QString::number(pid)}, environment));
}

QString FocusedWindow(const QProcessEnvironment& environment) {
    return QString::fromUtf8(XDoTool({"getwindowfocus"}, environment)).trimmed();
}

QRect WindowGeometry(const QString& window, const QProcessEnvironment& environment) {
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("xwininfo"), {"-id", window}, environment).output);
    // Without a match the capture is empty and toInt gives 0. The minus sign is allowed for
    // windows that start left of or above the root's origin. Matching is case-sensitive, so
    // "Width" does not pick up the "Border width" line.
    auto value = [&](const char* key) {
        const QRegularExpression line(QLatin1String(key) + QStringLiteral(":\\s*(-?\\d+)"));
        return line.match(info).captured(1).toInt();
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"));
}

void MovePointer(int x, int y) {
    // Not --sync: it waits for ever when the pointer is already there.
    XDoTool({"mousemove", QString::number(x), QString::number(y)});
}

void PressKey(const QString& key, const QProcessEnvironment& environment) { XDoTool({"key", key}, environment); }

void TypeText(const QString& text) { XDoTool({"type", "--delay", "20", text}); }

QImage Screenshot(const QString& window, const QProcessEnvironment& environment) {
    QImage image;
    image.loadFromData(RunTool(QStringLiteral("import"), {"-window", window, "png:-"}, environment).output, "PNG");
    // A fixed format gives the same pixel layout whichever kind of PNG import wrote.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

bool WaitForScreenCentre(QColor colour, int timeoutMs) {
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    return WaitUntil(
        [&] {
            const QImage screen = Screenshot();
            // A failed screenshot counts as "not yet", so the wait goes on.
            return !screen.isNull() && Near(screen.pixel(centre), colour);
        },
        timeoutMs);
}

bool Near(QRgb pixel, QColor colour, int tolerance) {
    // With red and a tolerance of 60, the pixel (200, 40, 50) is off by 55, 40 and 50 and passes;
    // (190, 0, 0) is off by 65 in red and fails.
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

}  // namespace cl::test
