#pragma once
// A headless sway of a test's own: its outputs, the programs that run in its session, pictures
// of its outputs (grim) and input from a virtual keyboard and pointer.
//
// sway refuses to run as root, so when the test runs as root the session belongs to nobody:
// sway and every program started in it run as that user, with a private runtime directory that
// holds the sockets and whatever files the session's programs read or write. The session's end
// ends every process still running in it (also those that sway or another program started),
// then sway, and removes the directory.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "dist/saver_support.h"
#include "support/child_process.h"

namespace cl::test {

struct OutputSpec {
    QSize size;
    QPoint position;
};

struct SwayOutput {
    QString name;  // HEADLESS-1, HEADLESS-2, ...
    QRect geometry;
};

class SwaySession {
public:
    // The programs the session needs that are not installed ("sway grim"); empty when all are.
    static QString MissingTools();

    // Starts sway with these outputs, named HEADLESS-1, HEADLESS-2, ... in this order; config
    // lines are added to sway's configuration. Returns once sway answers and shows every
    // output where asked. Throws when it does not come up.
    explicit SwaySession(const QList<OutputSpec>& outputs = {{QSize(1280, 720), QPoint(0, 0)}},
                         const QByteArray& config = {});
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    const TestUser& User() const { return user_; }
    QString RuntimeDir() const { return runtimeDir_; }
    QString FilePath(const QString& name) const { return runtimeDir_ + QLatin1Char('/') + name; }
    // A copy of a program of the build tree in the session's directory, which its user can run
    // (the build tree may lie where that user cannot reach); empty when the copy failed.
    QString RunnableCopy(const QString& program) const;
    // The environment of a program in the session: XDG_RUNTIME_DIR, WAYLAND_DISPLAY, SWAYSOCK,
    // QT_QPA_PLATFORM=wayland, and no DISPLAY to fall back on.
    QProcessEnvironment Environment() const;

    // Starts a program in the session as its user; extra is added to Environment().
    bool Start(ChildProcess& process, const QString& program, const QStringList& arguments = {},
               const QProcessEnvironment& extra = {}) const;
    // Runs a program in the session to its end.
    ToolRun Run(const QString& program, const QStringList& arguments, int timeoutMs = 20000) const;
    ToolRun SwayMsg(const QStringList& arguments) const;

    // The active outputs, in sway's order.
    QList<SwayOutput> Outputs() const;
    QStringList OutputNames() const;
    QRect OutputGeometry(const QString& name) const;  // empty when there is no such output
    // The rectangle around every output (absolute pointer motion spans it).
    QRect Layout() const;
    // Adds an output (create_output) and gives it this mode and position; its name, or empty
    // when it did not come up so.
    QString AddOutput(const OutputSpec& spec);
    QString FocusedWorkspace() const;

    // A picture of the output (grim), with the pointer drawn when asked; null when grim failed.
    QImage Picture(const QString& output, bool withPointer = false) const;
    // The colour of one pixel of the layout; invalid when grim failed.
    QColor PixelAt(const QPoint& point) const;

    bool Running() const { return sway_.Running(); }
    std::string Log() { return sway_.Log(); }

private:
    // The user's home, runtime directory, PATH and locale: what sway and its clients share.
    QProcessEnvironment UserEnvironment() const;
    // program and arguments, run as the session's user.
    QStringList AsUser(const QString& program, const QStringList& arguments) const;
    void EndSessionProcesses();
    bool ShowsOutputs(const QList<OutputSpec>& outputs) const;

    TestUser user_;
    QString runtimeDir_;
    QString waylandDisplay_;
    QString swaySocket_;
    ChildProcess sway_;
};

// The processes whose environment names this runtime directory: those of the session.
QList<qint64> ProcessesInSession(const QString& runtimeDir);

// Whether every pixel of the picture is black, within tolerance on every channel; false for a
// null picture.
bool AllBlack(const QImage& picture, int tolerance = 8);

// A virtual keyboard and pointer in the session (cl_virtual_input), alive as long as the
// object. Each call returns once the compositor has handled the input; false when it failed.
class VirtualInput {
public:
    // Throws when the devices cannot be made.
    explicit VirtualInput(const SwaySession& session);

    // "a", "Escape", "Super_L+Return": pressed in order, released in reverse order.
    bool Key(const QString& keys) { return Send(QStringLiteral("key ") + keys); }
    bool MoveTo(const QPoint& point);  // in layout coordinates
    bool Move(int dx, int dy) { return Send(QStringLiteral("move %1 %2").arg(dx).arg(dy)); }
    bool Click(const QString& button = QStringLiteral("left")) { return Send(QStringLiteral("button ") + button + QStringLiteral(" click")); }
    // One command of cl_virtual_input.
    bool Send(const QString& command);
    std::string Log() { return process_.Log(); }

private:
    const SwaySession& session_;
    ChildProcess process_;
    int sent_ = 0;
};

}  // namespace cl::test
