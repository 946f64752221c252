#pragma once
// The cursor that hides the pointer over a window of the program.

#include <QCursor>

namespace cl {

// Qt::BlankCursor on X11. On Wayland a transparent 1 x 1 cursor: Qt 6.4 never sends a blank
// cursor that was set before the pointer entered the window, so the pointer would stay.
QCursor HiddenPointer();

}  // namespace cl
