#pragma once
// cinelume-lock run as a child of the test with the stub child (stub_child.cpp) as its
// CHILD_ARGV, and what the stubs wrote to their log.

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace cl::test {

// One line of the stubs' log: "ROLE EVENT PID MONOTONIC_MS [DETAIL]".
struct StubEvent {
    QString role;
    QString event;
    qint64 pid = 0;
    qint64 ms = 0;
    QString detail;
};

// Whether the process is gone (no such process, or a zombie nobody has reaped yet).
bool ProcessGone(qint64 pid);

class LockerRun {
public:
    LockerRun();
    ~LockerRun();  // ends a locker still running (SIGTERM, then SIGKILL)
    LockerRun(const LockerRun&) = delete;
    LockerRun& operator=(const LockerRun&) = delete;

    // Before Start: the locker and its children run as this user (the test runs as root,
    // whom no locker can keep out), and the run's directory becomes theirs.
    void RunAs(unsigned uid);
    // A program run as the same user as the locker (setpriv), from the run's directory.
    QStringList AsLockersUser(const QString& program, const QStringList& arguments) const;
    // The stubs' settings (CL_STUB_VIDEO, CL_STUB_PROMPT, ...), before Start.
    void Set(const QString& name, const QString& value) { environment_.insert(name, value); }
    // cinelume-lock OPTIONS -- stub_child; with holdFd >= 0 the locker inherits that
    // descriptor (open on a file of the run's directory) and gets --hold-fd.
    // extraFd >= 0: the locker also inherits that descriptor without being told of it, as
    // from a careless parent.
    void Start(const QStringList& options = {}, int holdFd = -1, int extraFd = -1);
    bool WaitForExit(int timeoutMs = 10000);
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    int ExitCode() const { return process_.exitCode(); }
    bool Crashed() const { return process_.exitStatus() == QProcess::CrashExit; }
    qint64 Pid() const { return pid_; }
    QString Errors();  // what the locker and the stubs wrote to standard error

    QList<StubEvent> Events(const QString& role = {}, const QString& event = {}) const;
    bool WaitForEvents(const QString& role, const QString& event, int count, int timeoutMs = 5000) const;
    // The newest child of the role while it runs, else 0.
    qint64 RunningChild(const QString& role) const;
    // Every child the stubs logged has gone.
    bool ChildrenGone() const;
    QString FilePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QProcessEnvironment environment_;
    QProcess process_;
    qint64 pid_ = 0;
    QString errors_;
    int uid_ = -1;
};

}  // namespace cl::test
