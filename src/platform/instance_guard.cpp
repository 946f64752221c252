#include "platform/instance_guard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cl {
namespace {

// Per-user runtime directory when there is one, the temporary directory otherwise: never the
// module directory, which must hold nothing but the program's own files.
QString LockDirectory() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;
    return QDir::tempPath();
}

QString LockFileName(const QString& moduleDir) {
    const QFileInfo info(moduleDir);
    const QString canonical = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("cinelume-%1-%2.lock").arg(::getuid()).arg(QString::fromLatin1(hash));
}

}  // namespace

InstanceGuard::InstanceGuard(const QString& moduleDir)
    : lockPath_(QDir(LockDirectory()).filePath(LockFileName(moduleDir))) {}

InstanceGuard::~InstanceGuard() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

bool InstanceGuard::Acquire() {
    if (fd_ >= 0) return true;
    const QByteArray path = QFile::encodeName(lockPath_);
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    // Without a lock file nothing can tell another run apart: let this one go on rather than
    // refuse every run (another user could otherwise block the saver with a file of that name).
    if (fd < 0) return true;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return !heldElsewhere;
    }
    fd_ = fd;
    return true;
}

}  // namespace cl
