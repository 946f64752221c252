/*
 * Checks that a module directory can be guarded by one holder at a time, within a process and
 * between processes, and that the guard is free again once its holder is destroyed or killed.
 * GuardHolder supplies the other process: it forks a child that takes the guard, reports over a
 * pipe and then blocks until it is killed. Further tests cover started programs, the two run kinds
 * and the place of the lock files. That place depends on XDG_RUNTIME_DIR, which one test changes
 * for the whole process for a while.
 */
#include "platform/instance_guard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_module_dir.h"

namespace cl {
namespace {

using test::TempModuleDir;

std::string S(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Hidden and system entries are included so that a lock file with a leading dot would be seen too.
// Leaving out "." and ".." makes the list of an unused directory empty.
QStringList EntriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A child process that takes the guard of moduleDir, reports the result and then waits until
// it is killed (it never ends on its own).
class GuardHolder {
public:
    explicit GuardHolder(const QString& moduleDir) {
        int report[2];
        int hold[2];
        // If a pipe cannot be made, pid_ stays -1: Acquired() is then false and Crash() does
        // nothing.
        if (::pipe(report) != 0 || ::pipe(hold) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report[0]);
            ::close(hold[1]);
            InstanceGuard guard(S(moduleDir), RunKind::Saver);
            const char result = guard.Acquire() ? '1' : '0';
            (void)!::write(report[1], &result, 1);
            char byte;
            // This read blocks because nothing is ever written to the pipe. It gives 0 only when
            // the parent's end is closed, so the child does not outlive a test process that dies.
            while (::read(hold[0], &byte, 1) != 0) {
            }
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char result = 0;
        // Waits for the child's answer, so the guard is already taken or refused when the
        // constructor returns. If the child dies first, the read gives 0 and acquired_ stays
        // false.
        if (pid_ > 0 && ::read(report[0], &result, 1) == 1) acquired_ = result == '1';
        ::close(report[0]);
    }
    ~GuardHolder() { Crash(); }

    bool Acquired() const { return acquired_; }

    // Ends the child the way a crash does: no destructor, no clean-up.
    void Crash() {
        // Makes a second call harmless, such as the destructor's after a test has called Crash().
        // Below, waitpid returns only when the child has ended and its descriptors are closed, so
        // the next Acquire() does not race with it.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(hold_);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool acquired_ = false;
};

TEST(InstanceGuard, SecondGuardInTheSameProcessFails) {
    TempModuleDir dir;
    // Held by pointer so that the test can end this guard early with reset().
    auto first = std::make_unique<InstanceGuard>(S(dir.Path()), RunKind::Saver);
    ASSERT_TRUE(first->Acquire());
    EXPECT_TRUE(first->Acquire());  // taking it again is harmless

    InstanceGuard second(S(dir.Path()), RunKind::Saver);
    EXPECT_FALSE(second.Acquire());
    InstanceGuard viaOtherSpelling(S(dir.Path() + QStringLiteral("/./")), RunKind::Saver);
    EXPECT_FALSE(viaOtherSpelling.Acquire());

    TempModuleDir otherDir;
    InstanceGuard other(S(otherDir.Path()), RunKind::Saver);
    EXPECT_TRUE(other.Acquire());

    first.reset();
    // A guard that was refused may try again on the same object once the first one is gone.
    EXPECT_TRUE(second.Acquire());
    // The lock must leave no trace in the module directory itself, even while it is held.
    EXPECT_TRUE(EntriesOf(dir.Path()).isEmpty());
}

TEST(InstanceGuard, SymbolicLinkNamesTheSameModuleDirectory) {
    TempModuleDir dir;
    TempModuleDir links;
    const QString link = links.FilePath(QStringLiteral("module"));
    ASSERT_TRUE(QFile::link(dir.Path(), link));
    InstanceGuard first(S(dir.Path()), RunKind::Saver);
    ASSERT_TRUE(first.Acquire());
    InstanceGuard second(S(link), RunKind::Saver);
    EXPECT_FALSE(second.Acquire());
}

TEST(InstanceGuard, HeldByAnotherProcessUntilItCrashes) {
    TempModuleDir dir;
    GuardHolder holder(dir.Path());
    ASSERT_TRUE(holder.Acquired());

    InstanceGuard guard(S(dir.Path()), RunKind::Saver);
    EXPECT_FALSE(guard.Acquire());

    holder.Crash();
    EXPECT_TRUE(guard.Acquire());
    EXPECT_TRUE(EntriesOf(dir.Path()).isEmpty());

    // Now the roles are reversed: this process holds the guard and the child is refused.
    GuardHolder late(dir.Path());
    EXPECT_FALSE(late.Acquired());
}

// A program started by a running instance (a helper, a shell) must not keep the indication
// alive after the instance ends.
TEST(InstanceGuard, NotInheritedByStartedPrograms) {
    TempModuleDir dir;
    auto guard = std::make_unique<InstanceGuard>(S(dir.Path()), RunKind::Saver);
    ASSERT_TRUE(guard->Acquire());

    int input[2];
    int execed[2];  // closes on exec: its end of file tells that cat has started
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe2(execed, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[1]);
        ::close(execed[0]);
        ::execl("/bin/cat", "cat", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(execed[1]);
    char byte;
    // Returns 0 once exec has closed the child's end. Without this wait the guard could be reset
    // while the child, not yet replaced by cat, still has its copy of the open descriptors.
    while (::read(execed[0], &byte, 1) > 0) {
    }
    ::close(execed[0]);

    guard.reset();
    // cat is still running here, waiting for input, so success shows that it did not take the lock
    // over.
    InstanceGuard next(S(dir.Path()), RunKind::Saver);
    EXPECT_TRUE(next.Acquire());

    ::close(input[1]);  // cat ends at the end of its input
    ::waitpid(child, nullptr, 0);
}

TEST(InstanceGuard, ASaverRunCountsSaverRunsOnlyAndTheSetupWindowCountsBoth) {
    const struct {
        RunKind first;
        RunKind second;
        bool secondStarts;
    } cases[] = {
        {RunKind::Configure, RunKind::Saver, true},  // a saver locks while the setup window is open
        {RunKind::Saver, RunKind::Saver, false},
        {RunKind::Saver, RunKind::Configure, false},
        {RunKind::Configure, RunKind::Configure, false},
    };
    for (const auto& c : cases) {
        // Shows the pair as one number, the first kind in the tens and the second in the units.
        SCOPED_TRACE(static_cast<int>(c.first) * 10 + static_cast<int>(c.second));
        TempModuleDir dir;
        InstanceGuard first(S(dir.Path()), c.first);
        ASSERT_TRUE(first.Acquire());
        InstanceGuard second(S(dir.Path()), c.second);
        EXPECT_EQ(second.Acquire(), c.secondStarts);
    }
}

TEST(InstanceGuard, LockFilesLiveWhereNoOtherUserCanCreateThem) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    TempModuleDir open;
    ASSERT_TRUE(QFile::setPermissions(open.Path(), QFileDevice::Permissions(0x7777)));  // world-writable
    // Three values that must not be used as they stand: a directory others can write to, a
    // relative path and an empty one. For each, the result must still be a directory that belongs
    // to this user and that group and others cannot write to.
    const QByteArray cases[] = {QFile::encodeName(open.Path()), "relative/dir", ""};
    for (const QByteArray& runtime : cases) {
        SCOPED_TRACE(runtime.constData());
        qputenv("XDG_RUNTIME_DIR", runtime);
        const QString directory = QFile::decodeName(InstanceLockDirectory().c_str());
        ASSERT_FALSE(directory.isEmpty());
        EXPECT_NE(directory, open.Path());
        EXPECT_EQ(QFileInfo(directory).ownerId(), ::getuid());
        EXPECT_FALSE(QFileInfo(directory).permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
    }
    // The environment belongs to the whole test process, so the saved value is put back for tests
    // that run later.
    qputenv("XDG_RUNTIME_DIR", saved);
}

}  // namespace
}  // namespace cl
