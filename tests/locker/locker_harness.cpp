/*
 * Runs the locker as a child process for a test and tells the test what the stub children did. The
 * constructor puts the paths of the stubs' log and message file into the environment, and Start
 * passes that environment on, so settings and RunAs have effect only when made before it. The
 * queries keep no state of their own: each call parses the whole log again and looks up the logged
 * pids in /proc.
 */
#include "locker/locker_harness.h"

#include <QFile>
#include <csignal>
#include <stdexcept>
#include <unistd.h>

#include "support/wait.h"

namespace cl::test {

bool ProcessGone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');  // the name may hold blanks and brackets
    // The state letter stands two places after the last bracket: in "12 (a b) Z 1" the bracket is
    // at 7 and the Z at 9. A process that ends between open and read leaves no bracket and counts
    // as gone.
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

LockerRun::LockerRun() : environment_(QProcessEnvironment::systemEnvironment()) {
    environment_.insert(QStringLiteral("CL_STUB_LOG"), FilePath(QStringLiteral("stub.log")));
    environment_.insert(QStringLiteral("CL_STUB_MESSAGE_FILE"), FilePath(QStringLiteral("message.txt")));
}

// dir_ is declared before process_ and so destroyed after it: the log's directory outlasts the
// locker.
LockerRun::~LockerRun() {
    if (!Running()) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

void LockerRun::Start(const QStringList& options, int holdFd, int extraFd) {
    QStringList arguments = options;
    QString program = QStringLiteral(CL_LOCKER_BINARY);
    if (holdFd >= 0 || extraFd >= 0) {
        // The shell opens the descriptors and becomes the locker, as a starter holding its
        // instance lock would.
        QString opens;
        // For descriptor 9 this adds: exec 9<"$0" && . A failed open stops the chain before the
        // locker starts.
        for (const int fd : {holdFd, extraFd})
            if (fd >= 0) opens += QStringLiteral("exec %1<\"$0\" && ").arg(fd);
        // After the script, sh takes held.lock as $0 and the locker with its arguments as "$@".
        arguments = QStringList{QStringLiteral("-c"), opens + QStringLiteral("exec \"$@\""),
                                FilePath(QStringLiteral("held.lock")), program};
        if (holdFd >= 0) arguments << QStringLiteral("--hold-fd") << QString::number(holdFd);
        arguments += options;
        program = QStringLiteral("/bin/sh");
        // The shell opens the file for reading only, which would fail if it did not exist yet.
        QFile(FilePath(QStringLiteral("held.lock"))).open(QIODevice::WriteOnly);
    }
    arguments << QStringLiteral("--") << QStringLiteral(CL_STUB_BINARY);
    // Wrapped last, so that the shell too runs as the other user. setpriv and sh both replace
    // themselves by exec, so the pid stays the locker's.
    if (uid_ >= 0) {
        arguments = AsLockersUser(program, arguments);
        program = arguments.takeFirst();
    }
    process_.setProcessEnvironment(environment_);
    // Standard output goes to the test's own; standard error stays readable for Errors().
    process_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process_.start(program, arguments);
    process_.waitForStarted(5000);
    // Kept here because QProcess reports 0 once the process has ended.
    pid_ = process_.processId();
}

void LockerRun::RunAs(unsigned uid) {
    uid_ = static_cast<int>(uid);
    // QTemporaryDir makes the directory for its owner alone; without the chown the other user
    // could not write the log there.
    const QByteArray dir = QFile::encodeName(dir_.path());
    if (::chown(dir.constData(), uid, uid) != 0) throw std::runtime_error("cannot give the run's directory away");
}

QStringList LockerRun::AsLockersUser(const QString& program, const QStringList& arguments) const {
    if (uid_ < 0) return QStringList{program} + arguments;
    const QString id = QString::number(uid_);
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                       QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
           arguments;
}

bool LockerRun::WaitForExit(int timeoutMs) {
    return WaitUntil([this] { return !Running(); }, timeoutMs);
}

QString LockerRun::Errors() {
    // Reading drains the channel, so the text is gathered and repeated calls lose nothing.
    errors_ += QString::fromUtf8(process_.readAllStandardError());
    return errors_;
}

QList<StubEvent> LockerRun::Events(const QString& role, const QString& event) const {
    QFile log(FilePath(QStringLiteral("stub.log")));
    QList<StubEvent> events;
    if (!log.open(QIODevice::ReadOnly)) return events;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char(' '));
        // Skips the empty piece after the last newline. The detail may hold blanks and is joined
        // again: "prompt button 12 3456 1 60 100" gives "1 60 100".
        if (fields.size() < 4) continue;
        const StubEvent e{fields[0], fields[1], fields[2].toLongLong(), fields[3].toLongLong(),
                          fields.mid(4).join(QLatin1Char(' '))};
        if ((role.isEmpty() || e.role == role) && (event.isEmpty() || e.event == event)) events << e;
    }
    return events;
}

bool LockerRun::WaitForEvents(const QString& role, const QString& event, int count, int timeoutMs) const {
    // The count runs from the start of the log, so events from before the call are included.
    return WaitUntil([&] { return Events(role, event).size() >= count; }, timeoutMs);
}

qint64 LockerRun::RunningChild(const QString& role) const {
    const QList<StubEvent> starts = Events(role, QStringLiteral("start"));
    return !starts.isEmpty() && !ProcessGone(starts.last().pid) ? starts.last().pid : 0;
}

bool LockerRun::ChildrenGone() const {
    // With no start logged yet this is true as well, so wait for a start first.
    for (const StubEvent& e : Events(QString(), QStringLiteral("start")))
        if (!ProcessGone(e.pid)) return false;
    return true;
}

}  // namespace cl::test
