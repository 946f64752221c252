#pragma once
// Cinelume installed into a temporary prefix, with a module directory ready to play, and the
// X tools the desktop tests look through (xdotool, xwininfo, import).

#include <QImage>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

namespace cl::test {

// Writes the group "default" of these clips into moduleDir as the current group, in window
// mode; the clips are copied there, so that their paths fit the 60-byte records. Throws when a
// file cannot be written or a path is too long.
void PrepareGroupIn(const QString& moduleDir, const QStringList& clips);

class InstalledSaver {
public:
    // cmake --install into a fresh prefix. Throws when the install fails.
    InstalledSaver();

    QString Program() const;    // PREFIX/bin/cinelume, the symlink
    QString ModuleDir() const;  // PREFIX/lib/cinelume
    QString FilePath(const QString& name) const;
    QByteArray ReadBytes(const QString& name) const;

    // PrepareGroupIn the module directory.
    void PrepareGroup(const QStringList& clips) const { PrepareGroupIn(ModuleDir(), clips); }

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
