#pragma once
#include "platform/cursor_display.h"

namespace cl {

// The display count lives in this object, starting at 0. While it is below 0 a blank override
// cursor hides the pointer over every window of the program; it is removed when the count
// comes back to 0 or above, and when the object goes away.
class QtCursorDisplay : public CursorDisplay {
public:
    QtCursorDisplay() = default;
    ~QtCursorDisplay() override;
    QtCursorDisplay(const QtCursorDisplay&) = delete;
    QtCursorDisplay& operator=(const QtCursorDisplay&) = delete;

    int ShowCursor(bool show) override;
    int Count() const override { return count_; }
    QPoint GetCursorPos() const override;

private:
    void Apply();

    int count_ = 0;
    bool blanked_ = false;
};

}  // namespace cl
