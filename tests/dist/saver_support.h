#pragma once
// Cinelume installed into a temporary prefix, with a module directory ready to play, and the
// X tools the desktop tests look through (xdotool, xwininfo, import).

#include <QImage>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

namespace cl::test {

class InstalledSaver {
public:
    // cmake --install into a fresh prefix. Throws when the install fails.
    InstalledSaver();

    QString Program() const;    // PREFIX/bin/cinelume, the symlink
    QString ModuleDir() const;  // PREFIX/lib/cinelume
    QString FilePath(const QString& name) const;
    QByteArray ReadBytes(const QString& name) const;

    // The group "default" holding these clips (copied into the module directory, so that
    // their paths fit the 60-byte records), chosen as the current group, in window mode.
    void PrepareGroup(const QStringList& clips) const;

private:
    QTemporaryDir root_;
};

// Visible top-level windows of the class (WM_CLASS), as X window ids.
QStringList VisibleWindows(const QProcessEnvironment& environment, const QString& windowClass);
// Visible windows whose title is exactly name.
QStringList VisibleWindowsNamed(const QProcessEnvironment& environment, const QString& name);
// A window's position and size on the root, in device pixels.
QRect WindowGeometry(const QProcessEnvironment& environment, const QString& window);
// A screenshot of a window ("root" for the whole screen).
QImage Screenshot(const QProcessEnvironment& environment, const QString& window = QStringLiteral("root"));

// True when the pixel is close to the colour (each channel within tolerance).
bool Near(QRgb pixel, QColor colour, int tolerance = 40);

}  // namespace cl::test
