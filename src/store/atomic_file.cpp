/*
 * Replaces a file by writing the new bytes to a temporary neighbour and renaming it over the
 * target, so that the path leads to either the old content or the new. The order is fixed: create,
 * write, set the mode, flush, close, rename, then flush the directory. A failure up to the rename
 * removes the temporary file and leaves the target as it was.
 */
#include "store/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cl {
namespace {

// Qt's flag values differ from the POSIX bits, so each is mapped by hand; ReadOwner with
// WriteOwner gives 0600.
mode_t ModeOf(QFileDevice::Permissions permissions) {
    mode_t mode = 0;
    if (permissions & QFileDevice::ReadOwner) mode |= S_IRUSR;
    if (permissions & QFileDevice::WriteOwner) mode |= S_IWUSR;
    if (permissions & QFileDevice::ExeOwner) mode |= S_IXUSR;
    if (permissions & QFileDevice::ReadGroup) mode |= S_IRGRP;
    if (permissions & QFileDevice::WriteGroup) mode |= S_IWGRP;
    if (permissions & QFileDevice::ExeGroup) mode |= S_IXGRP;
    if (permissions & QFileDevice::ReadOther) mode |= S_IROTH;
    if (permissions & QFileDevice::WriteOther) mode |= S_IWOTH;
    if (permissions & QFileDevice::ExeOther) mode |= S_IXOTH;
    return mode;
}

}  // namespace

bool WriteAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take fewer bytes than asked, so the loop goes on with the rest.
        data += written;
        size -= written;
    }
    return true;
}

void SyncDirectory(const QByteArray& dir) {
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

int CreateTemporaryBeside(const QByteArray& target, mode_t mode, QByteArray* path) {
    const qsizetype slash = target.lastIndexOf('/');
    // Cut so that the name with its dot and suffix still fits in a directory entry.
    const QByteArray name = target.mid(slash + 1).left(200);
    for (int attempt = 0; attempt < 16; ++attempt) {
        *path = target.left(slash + 1) + '.' + name + ".tmp-" +
                QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(path->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        // Only a name already taken is worth another random suffix; success and other errors
        // return at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteFileAtomically(const QString& path, const QByteArray& data,
                         QFileDevice::Permissions newFilePermissions) {
    // A symbolic link stays a link: the file it points at is the one replaced.
    QFileInfo info(path);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty()) info.setFile(info.canonicalFilePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray dir = QFile::encodeName(info.absolutePath());

    // An existing file keeps its mode; a new one gets the requested mode (the umask applies).
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // A rename would put a regular file in place of a device or pipe, so those are refused.
    if (exists && !S_ISREG(existing.st_mode)) return false;
    // The copy of an existing file stays private to its owner until fchmod below gives it the old
    // mode, which the umask does not alter.
    const mode_t createMode = exists ? S_IRUSR | S_IWUSR : ModeOf(newFilePermissions);

    QByteArray tempPath;
    const int fd = CreateTemporaryBeside(target, createMode, &tempPath);
    if (fd < 0) return false;

    bool ok = WriteAll(fd, data.constData(), data.size());
    if (ok && exists) ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    // Flushed before the rename, or a crash could leave the new name on incomplete data.
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tempPath.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(tempPath.constData());
        return false;
    }
    SyncDirectory(dir);
    return true;
}

}  // namespace cl
