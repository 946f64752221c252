#pragma once
#include <QPoint>

namespace cl {

// ShowCursor and GetCursorPos: a display count kept in the process; the pointer is hidden
// over every window of the program while the count is below 0.
class CursorDisplay {
public:
    virtual ~CursorDisplay() = default;
    virtual int ShowCursor(bool show) = 0;  // +1 or -1; returns the new count
    virtual int Count() const = 0;
    virtual QPoint GetCursorPos() const = 0;  // global position in pixels
};

}  // namespace cl
