#pragma once
// The real module run as a child process in a temporary module directory, and the X tools
// that drive and watch it (xdotool for input and windows, ImageMagick's import for the screen).

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include "support/temp_module_dir.h"

namespace cl::test {

// Runs a tool to its end and returns its standard output ("" when it fails to run).
QByteArray RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 10000);

// Visible windows whose name matches the regular expression (xdotool, case-insensitive).
QStringList VisibleWindowsNamed(const QString& pattern);
// Visible top-level windows of a process.
QStringList VisibleWindowsOf(qint64 pid);

void MovePointer(int x, int y);
void PressKey(const QString& key);  // an xdotool key name: "shift", "Escape", "Return"
QImage GrabScreen();                // the whole root window
// Whether the pixel is within tolerance of the colour on every channel.
bool Near(QRgb pixel, QColor colour, int tolerance = 60);

class SaverProcess {
public:
    SaverProcess();
    ~SaverProcess();

    // cl.ini naming the group "default" with these clips, in list order, without sound;
    // win.ini with the display mode; extra lines go to cl.ini.
    void WriteGroup(const QStringList& clips, const QByteArray& display = "Window", const QByteArray& extra = {});
    void WritePlaylist(const QString& fileName, const QStringList& clips);
    // A copy of a cached clip in the module directory: a short path that fits a playlist
    // record (60 bytes) wherever the build tree is.
    QString Local(const QString& clip);

    void Start(const QStringList& arguments = {QStringLiteral("/s")});
    // An environment variable of the module's process, set before Start.
    void SetEnvironment(const QString& name, const QString& value);
    bool WaitForExit(int timeoutMs = 10000);
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    int ExitCode() const { return process_.exitCode(); }
    bool Crashed() const { return process_.exitStatus() == QProcess::CrashExit; }
    qint64 Pid() const { return process_.processId(); }
    QString Output();  // what the module wrote, for failure messages

    // Waits until the centre of the screen shows the colour (the saver is playing).
    bool WaitForCentre(QColor colour, int timeoutMs = 10000);

    TempModuleDir dir;

private:
    QString module_;
    QProcess process_;
    QByteArray output_;
};

}  // namespace cl::test
