#pragma once
// Programs the tests run as child processes: the built module in a temporary module directory,
// the installed program, stand-ins and tools. Every wait has a deadline, and unless told
// otherwise lets the test's own events run meanwhile; a child still running when its object
// goes is ended.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

#include "support/temp_module_dir.h"

namespace cl::test {

class ChildProcess {
public:
    ChildProcess();
    virtual ~ChildProcess();  // terminates a child still running, then kills it
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Before Start: the child's output goes to the test's own instead of being kept.
    void ForwardOutput();
    // Before Start: a crash of the child leaves no core file.
    void LeaveNoCoreFile();

    // Starts program; an empty environment is the test's own. False when it cannot start.
    bool Start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = {}, const QString& workingDirectory = {});
    // Hold: the test's own events wait too, as for a tool run in the middle of a step.
    enum class Events { Run, Hold };
    bool WaitForExit(int timeoutMs = 10000, Events events = Events::Run);
    // Waits until the child has written text to its standard output (true), or has ended.
    bool WaitForOutput(const QByteArray& text, int timeoutMs = 10000);
    // Writes to the child's standard input; false when it is not running or the bytes did not go.
    bool Write(const QByteArray& bytes);

    bool Running() const { return process_.state() != QProcess::NotRunning; }
    // Once ended: its exit status, and whether a signal ended it.
    int ExitCode() const { return process_.exitCode(); }
    bool Crashed() const { return process_.exitStatus() == QProcess::CrashExit; }
    qint64 Pid() const { return pid_; }

    // The files it holds open now, as /proc names them.
    QStringList OpenFiles() const;

    QByteArray Output();  // its standard output so far
    QByteArray Errors();  // its standard error so far
    std::string Log();    // both, for failure messages

    bool Signal(int signalNumber);  // false when it is not running
    void Kill();
    // SIGTERM, then SIGKILL when it is still running after timeoutMs.
    void End(int timeoutMs = 3000);

private:
    void Drain();

    QProcess process_;
    qint64 pid_ = 0;
    QByteArray output_;
    QByteArray errors_;
};

// The built cinelume linked into a temporary module directory and run from there.
class ModuleProcess : public ChildProcess {
public:
    ModuleProcess();

    bool Start(const QStringList& arguments = {QStringLiteral("/s")}, const QProcessEnvironment& environment = {});
    QString Module() const { return module_; }

    // The files of a saver run in the module directory (see WriteSaverGroup).
    void WriteGroup(const QStringList& clips, const QByteArray& display = "Window", const QByteArray& extra = {});
    void WritePlaylist(const QString& fileName, const QStringList& clips);

    TempModuleDir dir;

private:
    QString module_;
};

struct ToolRun {
    int exitCode = -1;  // -1: it could not start, crashed or ran past its deadline
    QByteArray output;
    QByteArray errors;
};

// Runs a program to its end and returns what it wrote; the test's own events wait meanwhile.
ToolRun RunTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {},
                int timeoutMs = 20000);

// The processes below run (its children, theirs, ...) whose environment says
// CINELUME_ROLE=role: the screen locker's video, prompt and message children.
QList<qint64> LockChildrenOf(qint64 run, const QByteArray& role);
// The files a process holds open now, as /proc names them.
QStringList OpenFilesOf(qint64 pid);
// Waits until a video child of the locker below run has come and gone (true): a video that
// cannot play reports its stop message and ends, and the locker keeps the message for after
// the lock. False when none came and went within the deadline.
bool WaitUntilAVideoChildHasEnded(qint64 run, int timeoutMs = 15000);

// What a tool wrote to its standard output ("" when it could not run).
inline QByteArray ToolOutput(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment = {}) {
    return RunTool(program, arguments, environment).output;
}

// The files a saver run reads, in a module directory: cl.ini naming the group "default" in
// list order without sound (extra lines appended), win.ini with the display mode,
// clthemes.dat, and default.dat with the clips.
void WriteSaverGroup(const QString& moduleDir, const QStringList& clips, const QByteArray& display = "Window",
                     const QByteArray& extra = {});
// A playlist of 60-byte records. A clip from outside the directory is copied into it first, so
// that its path fits a record wherever the build tree is. Throws when a path does not fit.
void WriteSaverPlaylist(const QString& moduleDir, const QString& fileName, const QStringList& clips);

}  // namespace cl::test
