#pragma once
// A window as the rules see it: an opaque handle they pass on and never look inside. Only the
// platform's window adapters turn it back into a widget (platform/qt_window_handle.h).

namespace cl {

struct WindowHandle;

}  // namespace cl
