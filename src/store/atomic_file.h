#pragma once
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <sys/types.h>

namespace cl {

// Replaces path with data atomically (temporary file in the same directory, flushed,
// renamed over the old one). On any failure the old file stays whole and false is returned.
// A new file gets newFilePermissions; an existing one keeps its own.
bool WriteFileAtomically(const QString& path, const QByteArray& data,
                         QFileDevice::Permissions newFilePermissions =
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadGroup | QFileDevice::ReadOther);

// The steps of such a replacement, for writers that produce their data piece by piece.
// Writes all of data to fd; false with errno set when a write fails.
bool WriteAll(int fd, const char* data, qint64 size);
// Creates a hidden temporary file beside target (".NAME.tmp-XXXX" in its directory),
// exclusively and without following links; returns its descriptor, or -1 with errno set.
int CreateTemporaryBeside(const QByteArray& target, mode_t mode, QByteArray* path);
// Makes a rename in dir durable; a failure here does not undo the rename.
void SyncDirectory(const QByteArray& dir);

}  // namespace cl
