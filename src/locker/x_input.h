#pragma once
// Turns the X events the grab delivers into the locker's input events: keysym and UTF-8 text
// of a key (compose sequences through Xlib's own input method, never an input-method server,
// which would see every typed key), and the pointer's root position.

#include <X11/Xlib.h>

#include "locker/lock_rules.h"

namespace cl::lock {

class InputReader {
public:
    explicit InputReader(Display* display);
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // False when the event is no input, or the input method took it (a dead key).
    bool Read(XEvent& event, InputEvent& out);

private:
    XIM method_ = nullptr;
    XIC context_ = nullptr;
};

}  // namespace cl::lock
