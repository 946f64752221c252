#pragma once
#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace cl {

// Replaces path with data atomically (temporary file in the same directory, flushed,
// renamed over the old one). On any failure the old file stays whole and false is returned.
// A new file gets newFilePermissions; an existing one keeps its own.
bool WriteFileAtomically(const QString& path, const QByteArray& data,
                         QFileDevice::Permissions newFilePermissions =
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadGroup | QFileDevice::ReadOther);

}  // namespace cl
