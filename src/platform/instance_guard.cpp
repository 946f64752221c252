#include "platform/instance_guard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cl {
namespace {

// A directory of the user's own that no one else may create files in.
bool IsPrivateDirectory(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString LockName(const QString& moduleDir, const char* kind) {
    const QFileInfo info(moduleDir);
    const QString canonical = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("cinelume-%1-%2-%3.lock").arg(::getuid()).arg(QString::fromLatin1(hash), QLatin1String(kind));
}

int OpenLock(const QString& path) {
    if (path.isEmpty()) return -1;
    const QByteArray bytes = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(bytes.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// 1 locked, 0 held by another run, -1 no lock could be tried.
int TryLock(int fd) {
    if (fd < 0) return -1;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return 1;
    return errno == EWOULDBLOCK ? 0 : -1;
}

}  // namespace

QString InstanceLockDirectory() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && IsPrivateDirectory(runtime)) return QFile::decodeName(runtime);
    const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/cinelume-" + QByteArray::number(::getuid());
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) return {};
    return IsPrivateDirectory(own) ? QFile::decodeName(own) : QString();
}

InstanceGuard::InstanceGuard(const QString& moduleDir, RunKind kind) : kind_(kind) {
    const QString directory = InstanceLockDirectory();
    if (directory.isEmpty()) return;
    saverLock_ = QDir(directory).filePath(LockName(moduleDir, "saver"));
    setupLock_ = QDir(directory).filePath(LockName(moduleDir, "setup"));
}

InstanceGuard::~InstanceGuard() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

bool InstanceGuard::Acquire() {
    if (fd_ >= 0) return true;
    const int fd = OpenLock(kind_ == RunKind::Saver ? saverLock_ : setupLock_);
    const int own = TryLock(fd);
    // Without a lock file nothing can tell another run apart: let this one go on rather than
    // refuse every run.
    if (own < 0) {
        if (fd >= 0) ::close(fd);
        return true;
    }
    if (own == 0) {
        ::close(fd);
        return false;
    }
    if (kind_ == RunKind::Configure) {
        // A saver run going on: the setup window waits until it has ended.
        const int saver = OpenLock(saverLock_);
        const int free = TryLock(saver);
        if (saver >= 0) ::close(saver);  // a lock taken only to test is released with it
        if (free == 0) {
            ::close(fd);
            return false;
        }
    }
    fd_ = fd;
    return true;
}

int InstanceGuard::KeepAcrossExec() {
    if (fd_ < 0) return -1;
    const int flags = ::fcntl(fd_, F_GETFD);
    if (flags >= 0) ::fcntl(fd_, F_SETFD, flags & ~FD_CLOEXEC);
    return fd_;
}

}  // namespace cl
