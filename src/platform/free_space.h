#pragma once
// The free bytes of the volume that holds a path, behind an interface so that tests can give
// any figure (a full disk, a disk just large enough).

#include <QString>
#include <QtGlobal>

namespace cl {

class FreeSpace {
public:
    virtual ~FreeSpace() = default;
    // Free bytes, as available to this user, on the volume holding path (an existing file or
    // directory); -1 when the volume cannot be read.
    virtual qint64 BytesFree(const QString& path) const = 0;
};

// QStorageInfo of the volume.
class VolumeFreeSpace : public FreeSpace {
public:
    qint64 BytesFree(const QString& path) const override;
};

}  // namespace cl
