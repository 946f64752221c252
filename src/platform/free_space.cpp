#include "platform/free_space.h"

#include <QStorageInfo>

namespace cl {

qint64 VolumeFreeSpace::BytesFree(const QString& path) const {
    const QStorageInfo volume(path);
    if (!volume.isValid() || !volume.isReady()) return -1;
    if (volume.isReadOnly()) return 0;  // a read-only volume takes no file
    return volume.bytesAvailable();
}

}  // namespace cl
