#pragma once
// What lstat(2) says of a path, for tests of modes and owners.

#include <QFile>
#include <QString>
#include <sys/stat.h>

namespace cl::test {

// The permission bits of path itself (a symlink is not followed); 0 when it is not there.
inline mode_t ModeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

// The owner of path itself; -1 when it is not there.
inline uid_t OwnerOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
}

}  // namespace cl::test
