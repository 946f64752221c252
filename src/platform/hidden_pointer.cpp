/*
 * Chooses a cursor with nothing visible in it; the pixmap is filled because a new QPixmap starts
 * with undefined content.
 */
#include "platform/hidden_pointer.h"

#include <QPixmap>

#include "platform/session_platform.h"

namespace cl {

QCursor HiddenPointer() {
    if (!IsWayland()) return QCursor(Qt::BlankCursor);
    QPixmap transparent(1, 1);
    transparent.fill(Qt::transparent);
    return QCursor(transparent, 0, 0);
}

}  // namespace cl
