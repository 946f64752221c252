// The copier of Copy Video on real files: every byte lands in place, a slow source shows its
// progress while the destination stays untouched, a cancel leaves nothing at once, and a
// failure names the side and the system's reason and leaves nothing half-written.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "setup/file_copy.h"
#include "support/gated_fuse_file.h"
#include "support/scratch_tmpfs.h"

namespace cl::test {
namespace {

using Side = FileCopy::Side;
using State = FileCopy::State;

// Tests the condition first and the clock second, so a condition that already holds returns
// without a sleep. After 10 seconds it gives up with false and reports nothing itself, so callers
// wrap it in ASSERT_TRUE.
bool Eventually(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Each byte depends on its offset in the whole file, not on its place in this piece. Pieces made
// with a rising from therefore join up: Pattern(262144) followed by Pattern(262144, 262144) equals
// Pattern(524288).
QByteArray Pattern(qint64 size, qint64 from = 0) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) bytes[i] = GatedFuseFile::Pattern(from + i);
    return bytes;
}

// A file that cannot be opened reads as "<absent>", so it is told apart from an empty one and does
// not pass for the expected bytes.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

// Replaces what was there and returns the path, so a call can stand where a path is wanted. The
// mode is set by chmod after closing, because the mode of a newly created file would be cut down
// by the umask.
QString Write(const QString& path, const QByteArray& bytes, int mode = 0644) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
    return path;
}

// Hidden entries count too, so a temporary file with a leading dot shows up. QDir sorts by name by
// default, which lets two listings be compared directly.
QStringList Entries(const QString& dir) { return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

// Follows links, as stat does, and drops the file type bits. The -1 for a failed stat equals no
// expected mode.
int ModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// The umask can be read only by setting another one, so it is zero for a moment and then put back.
// It belongs to the whole process: call this while no copy is creating files.
int Umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<int>(mask);
}

// The writing end of a named pipe that the copy reads as its source, fed piece by piece.
class PipeSource {
public:
    // Makes the pipe without opening it, so that the path exists when the copy starts and opens it
    // as its source.
    explicit PipeSource(const QString& path) : path_(path) {
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    ~PipeSource() { Close(); }
    // Blocks until the copy has opened the pipe.
    void Open() { fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CLOEXEC); }
    // Blocks until the whole piece is in the pipe. A 256 KiB piece is larger than the usual 64 KiB
    // capacity on Linux, so it gets through only while the copy is reading. A failed assertion
    // leaves this method alone, not the test, with fed_ unchanged.
    void Feed(const QByteArray& bytes) {
        ASSERT_GE(fd_, 0);
        ASSERT_EQ(::write(fd_, bytes.constData(), bytes.size()), bytes.size());
        fed_ += bytes.size();
    }
    // Closing the only writing end is what the reader sees as the end of the file. Resetting fd_
    // makes the later call from the destructor harmless.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    qint64 Fed() const { return fed_; }

private:
    QString path_;
    int fd_ = -1;
    qint64 fed_ = 0;
};

// As root, the copy's thread checks permissions as an ordinary user would: a thread keeps the
// file-system identity of the thread that started it.
class OrdinaryUserForNewThreads {
public:
    // Without root nothing is changed, since permission checks apply to the process anyway. With
    // root, leaving file-system user 0 takes the file capabilities from this thread, so mode bits
    // start to count.
    OrdinaryUserForNewThreads() : root_(::geteuid() == 0) {
        if (!root_) return;
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    // Restores the identity of the calling thread only, so the object has to end on the thread
    // that made it.
    ~OrdinaryUserForNewThreads() {
        if (!root_) return;
        ::setfsuid(0);
        ::setfsgid(0);
    }

private:
    bool root_;
};

class FileCopyTest : public testing::Test {
protected:
    QString PathIn(const QString& name) const { return QDir(temp.path()).filePath(name); }
    QTemporaryDir temp;
};

TEST_F(FileCopyTest, CopiesEveryByteIntoPlaceKeepingAReplacedFilesPermissions) {
    // Three full chunks and a tail of 12345 bytes, so the copy also has to handle a last chunk
    // that is not full.
    const qint64 size = 3 * FileCopy::kChunkBytes + 12345;
    const QString source = Write(PathIn("source.avi"), Pattern(size));
    const struct {
        const char* what;
        std::function<QString()> prepare;  // returns the destination
        QString written;                   // the file that gets the bytes
        // A new file gets 0666 less the umask, for example 0644 under 022. A replaced file keeps
        // the mode it was prepared with.
        int mode;
    } cases[] = {
        {"new file", [&] { return PathIn("new.avi"); }, PathIn("new.avi"), 0666 & ~Umask()},
        {"replaced file", [&] { return Write(PathIn("old.avi"), "old", 0640); }, PathIn("old.avi"), 0640},
        {"through a link",
         [&] {
             // The link names its target relative to its own directory. The bytes and the kept
             // mode 0600 are expected on target.avi.
             Write(PathIn("target.avi"), "old", 0600);
             ::symlink("target.avi", QFile::encodeName(PathIn("link.avi")).constData());
             return PathIn("link.avi");
         },
         PathIn("target.avi"), 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileCopy copy(source, c.prepare(), size);
        // Taken after prepare() has run as an argument above, so an old file or a link already
        // counts as present.
        const QStringList before = Entries(temp.path());
        copy.Start();
        copy.Wait();
        EXPECT_EQ(copy.CurrentState(), State::Copied);
        EXPECT_EQ(copy.BytesCopied(), size);
        EXPECT_TRUE(Read(c.written) == Pattern(size));
        EXPECT_EQ(ModeOf(c.written), c.mode);
        QStringList after = Entries(temp.path());
        // Only a new file may add a name. For a replaced file the two listings have to match as
        // they are.
        if (!before.contains(QFileInfo(c.written).fileName())) after.removeOne(QFileInfo(c.written).fileName());
        EXPECT_EQ(after, before);  // no temporary file left behind
    }
    // The copy wrote through the link and did not put a regular file in its place.
    EXPECT_TRUE(QFileInfo(PathIn("link.avi")).isSymLink());
}

TEST_F(FileCopyTest, ProgressFollowsASlowSourceAndTheDestinationAppearsOnlyAtTheEnd) {
    PipeSource pipe(PathIn("slow.avi"));
    const qint64 piece = 256 << 10;
    FileCopy copy(PathIn("slow.avi"), PathIn("copy.avi"), 4 * piece);
    copy.Start();
    // Has to follow Start(): opening a named pipe for writing waits for a reader, and before
    // Start() there is none.
    pipe.Open();
    for (int i = 0; i < 4; ++i) {
        pipe.Feed(Pattern(piece, pipe.Fed()));
        // Feed() returns once the bytes are in the pipe, perhaps before the copy has taken them,
        // so the count is polled.
        ASSERT_TRUE(Eventually([&] { return copy.BytesCopied() == pipe.Fed(); })) << copy.BytesCopied();
        // Holds after the fourth piece too, when all 1048576 announced bytes are copied: the end
        // of the source finishes the copy, not the byte count.
        EXPECT_EQ(copy.CurrentState(), State::Running);
        EXPECT_FALSE(copy.Ended());
        EXPECT_FALSE(QFile::exists(PathIn("copy.avi")));
    }
    pipe.Close();  // the end of the source
    copy.Wait();
    EXPECT_EQ(copy.CurrentState(), State::Copied);
    EXPECT_EQ(copy.TotalBytes(), 4 * piece);
    EXPECT_TRUE(Read(PathIn("copy.avi")) == Pattern(4 * piece));
}

TEST_F(FileCopyTest, CancelLeavesNothingAtTheDestinationAtOnce) {
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing" : "new file");
        // The destination has a directory of its own, apart from the pipes, so its listing shows
        // only what the copy puts there.
        QTemporaryDir dir;
        const QString destination = QDir(dir.path()).filePath("copy.avi");
        if (replacing) Write(destination, "old clip");
        const QStringList before = Entries(dir.path());
        // The first round's pipe stays in temp, and mkfifo fails on a name that exists, so each
        // round uses another name.
        PipeSource pipe(PathIn(replacing ? "pipe-b" : "pipe-a"));
        FileCopy copy(PathIn(replacing ? "pipe-b" : "pipe-a"), destination, 1 << 20);
        copy.Start();
        pipe.Open();
        pipe.Feed(Pattern(128 << 10));
        ASSERT_TRUE(Eventually([&] { return copy.BytesCopied() == pipe.Fed(); }));
        EXPECT_EQ(Entries(dir.path()).size(), before.size() + 1);  // the copy so far, hidden
        // The copy now waits in a read of the pipe; the cancel does not wait for it.
        copy.Cancel();
        // Checked before the pipe is closed, so the removal cannot be the work of a copy thread
        // that has already finished.
        EXPECT_EQ(Entries(dir.path()), before);
        EXPECT_EQ(copy.CurrentState(), State::Running);
        // Ends the blocked read, so the copy's thread can finish and Wait() can return.
        pipe.Close();
        copy.Wait();
        EXPECT_EQ(copy.CurrentState(), State::Cancelled);
        EXPECT_EQ(Entries(dir.path()), before);
        if (replacing) {
            EXPECT_EQ(Read(destination), QByteArray("old clip"));
        }
    }
    // Cancelled before it started: nothing at all.
    FileCopy copy(Write(PathIn("source.avi"), "clip"), PathIn("never.avi"), 4);
    copy.Cancel();
    copy.Start();
    copy.Wait();
    EXPECT_EQ(copy.CurrentState(), State::Cancelled);
    EXPECT_FALSE(QFile::exists(PathIn("never.avi")));
}

// prepare gets a working source and destination and spoils one of them, either by changing the
// files or by pointing the path elsewhere through the reference.
struct FailureCase {
    const char* what;
    std::function<void(const QString& dir, QString& source, QString& destination)> prepare;
    Side side;
    int error;
    bool asOrdinaryUser = false;  // as root, the copy checks permissions as a user would
};

// Starts from a setup that would succeed, a 2 MiB source and an old clip to replace, so the
// failure comes from what prepare changes.
void ExpectFailure(const FailureCase& c, const QString& dir) {
    SCOPED_TRACE(c.what);
    QString source = QDir(dir).filePath("source.avi");
    Write(source, Pattern(2 << 20));
    QString destination = QDir(dir).filePath("out/copy.avi");
    QDir().mkpath(QDir(dir).filePath("out"));
    Write(destination, "old clip");
    c.prepare(dir, source, destination);
    // Worked out after prepare, which may have moved the destination. A directory that does not
    // exist lists as empty both before and after.
    const QString destinationDir = QFileInfo(destination).absolutePath();
    const QStringList before = Entries(destinationDir);
    FileCopy copy(source, destination, 2 << 20);
    // The identity is switched only around Start(), long enough for the new thread to inherit it.
    // The checks below run with the test's own rights again.
    if (c.asOrdinaryUser) {
        const OrdinaryUserForNewThreads user;
        copy.Start();
    }
    copy.Start();  // does nothing once started
    copy.Wait();
    EXPECT_EQ(copy.CurrentState(), State::Failed);
    EXPECT_EQ(copy.LastFailure().side, c.side);
    EXPECT_EQ(copy.LastFailure().error, c.error) << std::strerror(copy.LastFailure().error);
    EXPECT_EQ(Entries(destinationDir), before);
    // Skips the cases whose destination is a directory or does not exist, as there is no old clip
    // to compare.
    if (QFileInfo(destination).isFile()) {
        EXPECT_EQ(Read(destination), QByteArray("old clip"));
    }
}

TEST_F(FileCopyTest, FailuresNameTheSideAndTheReasonAndLeaveNothing) {
    // /proc/self/mem opens normally but fails with EIO when read at offset 0, an unmapped address,
    // so that row fails after a successful open. In the last row the directory is writable and
    // would permit a rename over the file, so the refusal has to come from the file's own mode
    // 0444.
    const FailureCase cases[] = {
        {"source gone", [](const QString&, QString& source, QString&) { QFile::remove(source); }, Side::Source, ENOENT},
        {"source that cannot be read",
         [](const QString&, QString& source, QString&) { source = QStringLiteral("/proc/self/mem"); }, Side::Source, EIO},
        {"destination directory gone",
         [](const QString& dir, QString&, QString& destination) { destination = dir + "/gone/copy.avi"; },
         Side::Destination, ENOENT},
        {"destination is a directory",
         [](const QString& dir, QString&, QString& destination) { destination = dir + "/out"; }, Side::Destination,
         EISDIR},
        {"no permission in the destination directory",
         [](const QString& dir, QString&, QString& destination) {
             ::chmod(QFile::encodeName(dir).constData(), 0755);
             // QTemporaryDir creates its directory for the owner alone. Without the 0755 above,
             // the ordinary user could reach neither the source nor the locked directory.
             destination = dir + "/locked/copy.avi";
             QDir().mkpath(dir + "/locked");
             ::chmod(QFile::encodeName(dir + "/locked").constData(), 0555);
         },
         Side::Destination, EACCES, true},
        {"existing file that may not be changed",
         [](const QString& dir, QString&, QString& destination) {
             ::chmod(QFile::encodeName(dir).constData(), 0755);
             ::chmod(QFile::encodeName(dir + "/out").constData(), 0777);
             ::chmod(QFile::encodeName(destination).constData(), 0444);
         },
         Side::Destination, EACCES, true},
    };
    for (const FailureCase& c : cases) {
        QTemporaryDir dir;
        ExpectFailure(c, dir.path());
        ::chmod(QFile::encodeName(dir.path() + "/locked").constData(), 0755);  // so it can be removed
    }
}

TEST_F(FileCopyTest, AFullOrReadOnlyVolumeFailsAndKeepsTheOldFile) {
    // A throwaway mount finds out whether mounting works here, so a run without the rights is
    // skipped and not failed.
    if (!ScratchTmpfs("size=64k").Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root)";
    const struct {
        bool readOnly;
        int error;
    } volumes[] = {{false, ENOSPC}, {true, EROFS}};
    for (const auto& v : volumes) {
        ScratchTmpfs volume("size=256k");
        ASSERT_TRUE(volume.Mounted());
        // Written while the volume still accepts writes, since the read-only case locks it next.
        const QString old = Write(QDir(volume.Path()).filePath("copy.avi"), "old clip");
        if (v.readOnly) {
            ASSERT_TRUE(volume.MakeReadOnly());
        }
        // The source stays in temp and only the destination moves to the volume. At 2 MiB it
        // cannot fit into 256 KiB, which gives ENOSPC.
        const FailureCase c{v.readOnly ? "read-only volume" : "full volume",
                            [&](const QString&, QString&, QString& destination) { destination = old; },
                            Side::Destination, v.error};
        ExpectFailure(c, temp.path());
    }
}

TEST(FileCopyFromASlowDevice, AReadErrorPartWayStopsTheCopyAndLeavesNothing) {
    GatedFuseFile device(QStringLiteral("clip.avi"), 4 << 20);
    if (!device.Mounted()) GTEST_SKIP() << device.Error().toStdString();
    QTemporaryDir dir;
    const QString destination = QDir(dir.path()).filePath("clip.avi");
    {
        FileCopy copy(device.Path(), destination, 4 << 20);
        // Opens the gate for reads before the copy starts. It is not called again for the second
        // copy.
        device.AllowAll();
        copy.Start();
        copy.Wait();
        EXPECT_EQ(copy.CurrentState(), State::Copied);
        EXPECT_TRUE(Read(destination) == Pattern(4 << 20));
    }
    // Removes the good copy, so that the empty listing at the end speaks for the failed one alone.
    QFile::remove(destination);
    device.FailReadsFrom(2 << 20, EIO);  // the stick pulled half-way
    FileCopy copy(device.Path(), destination, 4 << 20);
    copy.Start();
    copy.Wait();
    EXPECT_EQ(copy.CurrentState(), State::Failed);
    EXPECT_EQ(copy.LastFailure().side, Side::Source);
    EXPECT_EQ(copy.LastFailure().error, EIO);
    // The count stays where the copy stopped: the 2097152 bytes before the failing offset were
    // copied, and none after it.
    EXPECT_EQ(copy.BytesCopied(), 2 << 20);
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

}  // namespace
}  // namespace cl::test
