/*
 * Runs child programs through QProcess and gathers what they write. Drain moves new output into
 * the object's own buffers, and Output, Errors, Log and WaitForOutput all read through it. Waits
 * go in short slices against a deadline, so the caller's events can run in between. The free
 * functions find processes and their open files in /proc, and the last ones write the playlist and
 * settings files of a saver run.
 */
#include "support/child_process.h"

#include "support/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

#include "support/test_clips.h"

namespace cl::test {
namespace {

constexpr int kSliceMs = 10;

// Does nothing without an application object, so the waits also work in a test that has none.
void LetEventsRun() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents, kSliceMs);
}

}  // namespace

ChildProcess::ChildProcess() = default;

// QProcess's own destructor would kill the child at once; End gives it time to leave on SIGTERM
// first.
ChildProcess::~ChildProcess() {
    if (Running()) End();
}

// Drain then has nothing to collect, so Output, Errors and Log stay empty.
void ChildProcess::ForwardOutput() { process_.setProcessChannelMode(QProcess::ForwardedChannels); }

void ChildProcess::LeaveNoCoreFile() {
    process_.setChildProcessModifier([] {
        // Runs in the child between fork and exec, so the test's own limit stays as it is. Zero
        // for both the soft and the hard limit survives the exec.
        const rlimit noCore{};
        ::setrlimit(RLIMIT_CORE, &noCore);
    });
}

bool ChildProcess::Start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                         const QString& workingDirectory) {
    // An object may be started again; output of the earlier run must not satisfy a wait on the new
    // one.
    output_.clear();
    errors_.clear();
    process_.setProcessEnvironment(environment.isEmpty() ? QProcessEnvironment::systemEnvironment() : environment);
    process_.setWorkingDirectory(workingDirectory);
    process_.start(program, arguments);
    const bool started = process_.waitForStarted(10000);
    // QProcess forgets the id once the child has ended, but this copy stays. The system may give
    // the number to another process, so Signal and OpenFiles check Running() before using it.
    pid_ = started ? process_.processId() : 0;
    return started;
}

bool ChildProcess::WaitForExit(int timeoutMs, Events events) {
    // waitForFinished in short slices: it reads the child's output meanwhile, and works
    // without an event loop; the slices between let the test's own windows go on.
    QDeadlineTimer deadline(timeoutMs);
    while (Running()) {
        // The last slice shrinks to what is left: a 25 ms timeout waits 10, 10 and then 5 ms.
        process_.waitForFinished(static_cast<int>(std::min<qint64>(kSliceMs, deadline.remainingTime())));
        if (!Running()) break;
        if (deadline.hasExpired()) return false;
        if (events == Events::Run) LetEventsRun();
    }
    return true;
}

bool ChildProcess::WaitForOutput(const QByteArray& text, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!Output().contains(text)) {
        // Looks once more, as the child may have written the text and ended since the loop's own
        // check.
        if (!Running() || deadline.hasExpired()) return Output().contains(text);
        process_.waitForReadyRead(kSliceMs);
        LetEventsRun();
    }
    return true;
}

bool ChildProcess::Write(const QByteArray& bytes) {
    if (!Running() || process_.write(bytes) != bytes.size()) return false;
    // write() only fills QProcess's buffer; this loop passes it to the pipe. The 5 seconds hold
    // for each wait, not for the whole, so a slow reader is fine as long as it keeps reading.
    while (process_.bytesToWrite() > 0)
        if (!process_.waitForBytesWritten(5000)) return false;
    return true;
}

QStringList ChildProcess::OpenFiles() const { return Running() ? OpenFilesOf(pid_) : QStringList(); }

QStringList OpenFilesOf(qint64 pid) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    QStringList files;
    // The entries are symlinks. System is needed for those that lead to no regular file, such as
    // pipes, sockets and devices. A process that has gone gives an empty list.
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) files << QFile::symLinkTarget(fds.filePath(fd));
    return files;
}

namespace {

// The parent of a process, by /proc (0 when it is gone).
qint64 ParentOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');  // the name may hold blanks and parentheses
    // For "42 (a b) S 7 ..." this skips ") " and leaves "S", "7", ..., so the parent is field 1.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

}  // namespace

QList<qint64> LockChildrenOf(qint64 run, const QByteArray& role) {
    QList<qint64> found;
    // Pid() is 0 after a failed start, and the walk below stops before process 1, so neither could
    // match.
    if (run <= 1) return found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly)) continue;
        // The entries are separated by NUL and compared whole, so the role "video" does not match
        // "video2".
        if (!environ.readAll().split('\0').contains("CINELUME_ROLE=" + role)) continue;
        // Starts at the parent, so run itself is not in the result. It ends at 0 when an ancestor
        // goes during the walk.
        for (qint64 up = ParentOf(pid); up > 1; up = ParentOf(up)) {
            if (up == run) {
                found << pid;
                break;
            }
        }
    }
    return found;
}

bool WaitUntilAVideoChildHasEnded(qint64 run, int timeoutMs) {
    QList<qint64> seen;
    return WaitUntil(
        [&] {
            const QList<qint64> now = LockChildrenOf(run, "video");
            // Compares with the previous poll: 40 seen before and only 41 now means that 40 has
            // ended, even though another video child is running.
            for (qint64 pid : seen)
                if (!now.contains(pid)) return true;
            seen = now;
            return false;
        },
        timeoutMs);
}

// Reading empties QProcess's buffers, so the bytes are appended here and each reader gets
// everything since Start.
void ChildProcess::Drain() {
    if (process_.processChannelMode() == QProcess::ForwardedChannels) return;
    output_ += process_.readAllStandardOutput();
    errors_ += process_.readAllStandardError();
}

QByteArray ChildProcess::Output() {
    Drain();
    return output_;
}

QByteArray ChildProcess::Errors() {
    Drain();
    return errors_;
}

std::string ChildProcess::Log() {
    Drain();
    return (errors_ + output_).toStdString();
}

// The pid_ check matters because kill() with 0 would signal the test's whole process group.
bool ChildProcess::Signal(int signalNumber) {
    return Running() && pid_ > 0 && ::kill(static_cast<pid_t>(pid_), signalNumber) == 0;
}

void ChildProcess::Kill() {
    if (!Running()) return;
    process_.kill();
    process_.waitForFinished(5000);
}

// Holds the test's events while waiting, so none of its handlers run in the middle of a
// destructor.
void ChildProcess::End(int timeoutMs) {
    if (!Running()) return;
    process_.terminate();
    if (!WaitForExit(timeoutMs, Events::Hold)) Kill();
}

// dir is declared before module_, so it exists when InstallModule is called; keep that order.
ModuleProcess::ModuleProcess() : module_(dir.InstallModule()) {}

bool ModuleProcess::Start(const QStringList& arguments, const QProcessEnvironment& environment) {
    return ChildProcess::Start(module_, arguments, environment, dir.Path());
}

void ModuleProcess::WriteGroup(const QStringList& clips, const QByteArray& display, const QByteArray& extra) {
    WriteSaverGroup(dir.Path(), clips, display, extra);
}

void ModuleProcess::WritePlaylist(const QString& fileName, const QStringList& clips) {
    WriteSaverPlaylist(dir.Path(), fileName, clips);
}

ToolRun RunTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                int timeoutMs) {
    ChildProcess tool;
    ToolRun run;
    if (!tool.Start(program, arguments, environment)) return run;
    // After a timeout or a crash exitCode keeps its -1, but what the tool wrote until then is
    // still returned.
    if (!tool.WaitForExit(timeoutMs, ChildProcess::Events::Hold)) {
        tool.Kill();
    } else if (!tool.Crashed()) {
        run.exitCode = tool.ExitCode();
    }
    run.output = tool.Output();
    run.errors = tool.Errors();
    return run;
}

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace

void WriteSaverPlaylist(const QString& moduleDir, const QString& fileName, const QStringList& clips) {
    QByteArray records;
    for (const QString& clip : clips) {
        QString path = clip;
        if (!clip.startsWith(moduleDir + QLatin1Char('/'))) {
            // A copy made earlier is used again; it is found by file name alone.
            path = moduleDir + QLatin1Char('/') + QFileInfo(clip).fileName();
            if (!QFileInfo::exists(path)) CopyClip(clip, path);
        }
        const QByteArray record = QFile::encodeName(path);
        // The limit counts encoded bytes, not characters. leftJustified pads but does not cut, so
        // a longer path would shift every record after it. A path of 22 bytes gets 38 blanks, and
        // the next record starts at byte 60.
        if (record.size() > 60) throw std::runtime_error("clip path too long for a record: " + path.toStdString());
        records += record.leftJustified(60, ' ');
    }
    WriteFile(moduleDir + QLatin1Char('/') + fileName, records);
}

void WriteSaverGroup(const QString& moduleDir, const QStringList& clips, const QByteArray& display,
                     const QByteArray& extra) {
    // extra follows the [AUDIO STATUS] section, so lines without a section header of their own
    // belong to that one.
    WriteFile(moduleDir + QStringLiteral("/cl.ini"),
              "[THEME]\nTheme=default\n[RANDOMIZE]\nRANDM=0\n[AUDIO STATUS]\nAUDIO=0\n" + extra);
    WriteFile(moduleDir + QStringLiteral("/win.ini"), "[MCIAVI]\nDefaultVideo=" + display + "\n");
    WriteFile(moduleDir + QStringLiteral("/clthemes.dat"), QByteArray("default").leftJustified(8, ' '));
    WriteSaverPlaylist(moduleDir, QStringLiteral("default.dat"), clips);
}

}  // namespace cl::test
