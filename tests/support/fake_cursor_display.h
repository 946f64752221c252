/*
 * Keeps the cursor's show count in memory and reports a position that tests set directly.
 */
#pragma once
#include "platform/cursor_display.h"

namespace cl::test {

class FakeCursorDisplay : public CursorDisplay {
public:
    explicit FakeCursorDisplay(int count = 0) : count_(count) {}
    // Returns the count after the change: hiding from 0 gives -1.
    int ShowCursor(bool show) override { return count_ += show ? 1 : -1; }
    int Count() const override { return count_; }
    QPoint GetCursorPos() const override { return position; }

    QPoint position{100, 100};

private:
    int count_;
};

}  // namespace cl::test
