#include "setup/file_copy.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "store/atomic_file.h"

namespace cl {
namespace {

// Closes its descriptor however the copy ends.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now, so that a late write error (a network volume) is seen; returns errno or 0.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// The file a destination names: a symbolic link is followed, as a save through it would.
QByteArray FinalPath(const QString& destination) {
    QFileInfo info(destination);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
    return QFile::encodeName(info.isSymLink() ? QFileInfo(destination).absoluteFilePath() : info.absoluteFilePath());
}

}  // namespace

FileCopy::FileCopy(QString source, QString destination, qint64 totalBytes)
    : source_(std::move(source)), destination_(std::move(destination)), total_(totalBytes) {}

FileCopy::~FileCopy() {
    Cancel();
    Wait();
}

void FileCopy::Start() {
    State expected = State::NotStarted;
    if (!state_.compare_exchange_strong(expected, State::Running)) return;
    worker_ = std::thread([this] { Run(); });
}

void FileCopy::Cancel() {
    cancelled_.store(true);
    const std::lock_guard<std::mutex> lock(mutex_);
    RemoveTemporary();
}

void FileCopy::Wait() {
    if (worker_.joinable()) worker_.join();
}

bool FileCopy::Ended() const {
    const State state = state_.load();
    return state == State::Copied || state == State::Cancelled || state == State::Failed;
}

FileCopy::Failure FileCopy::LastFailure() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void FileCopy::RemoveTemporary() {
    if (temporary_.isEmpty()) return;
    ::unlink(temporary_.constData());
    temporary_.clear();
}

void FileCopy::Fail(Side side, int error) {
    const std::lock_guard<std::mutex> lock(mutex_);
    failure_ = {side, error};
}

void FileCopy::Run() {
    const QByteArray finalPath = FinalPath(destination_);
    CopyIntoPlace(finalPath);
    // Only this thread sets placed_.
    if (placed_) SyncDirectory(finalPath.left(finalPath.lastIndexOf('/') + 1));
    const std::lock_guard<std::mutex> lock(mutex_);
    RemoveTemporary();
    state_.store(placed_ ? State::Copied : CancelRequested() ? State::Cancelled : State::Failed);
}

void FileCopy::CopyIntoPlace(const QByteArray& finalPath) {
    const Descriptor in(::open(QFile::encodeName(source_).constData(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return Fail(Side::Source, errno);
    struct stat existing {};
    const bool replaces = ::stat(finalPath.constData(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode)) return Fail(Side::Destination, EISDIR);
    // A file the user may not change is not replaced behind its back.
    if (replaces && ::faccessat(AT_FDCWD, finalPath.constData(), W_OK, AT_EACCESS) != 0)
        return Fail(Side::Destination, errno);
    // Until it has the old file's permissions, the copy is the user's alone.
    QByteArray temporary;
    Descriptor out(CreateTemporaryBeside(finalPath, replaces ? 0600 : 0666, &temporary));
    if (out.Get() < 0) return Fail(Side::Destination, errno);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        temporary_ = temporary;
        if (CancelRequested()) return RemoveTemporary();
    }
    // Best effort: some volumes (FAT) keep no permissions.
    if (replaces) (void)::fchmod(out.Get(), existing.st_mode & 07777);
    if (!Copy(in.Get(), out.Get())) return;
    if (::fsync(out.Get()) != 0) return Fail(Side::Destination, errno);
    if (const int error = out.Close(); error != 0) return Fail(Side::Destination, error);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (CancelRequested()) return;
    if (::rename(temporary_.constData(), finalPath.constData()) != 0) {
        failure_ = {Side::Destination, errno};
        return;
    }
    temporary_.clear();
    placed_ = true;
}

bool FileCopy::Copy(int in, int out) {
    std::vector<char> buffer(static_cast<size_t>(kChunkBytes));
    qint64 unsynced = 0;
    for (;;) {
        if (CancelRequested()) return false;
        // Read to the end the source reports, not to the size it claimed: 0 is the end.
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(Side::Source, errno);
            return false;
        }
        if (got == 0) return true;
        if (!WriteAll(out, buffer.data(), got)) {
            Fail(Side::Destination, errno);
            return false;
        }
        copied_.fetch_add(got);
        unsynced += got;
        if (unsynced >= kSyncEveryBytes) {
            if (::fdatasync(out) != 0) {
                Fail(Side::Destination, errno);
                return false;
            }
            unsynced = 0;
        }
    }
}

}  // namespace cl
