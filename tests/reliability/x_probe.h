#pragma once
// Our own X connection, for what xdotool cannot do: the pointer's image, a close request
// through the window manager, WM_DELETE_WINDOW. Xlib stays out of the tests' headers.

namespace cl::test {

class XClient {
public:
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool Ok() const { return display_ != nullptr; }

    // Whether the pointer shows nothing (the saver's blank cursor).
    bool PointerHidden();
    // What a pager or a taskbar's close button does: asks the window manager to close it.
    void AskWindowManagerToClose(unsigned long window);
    // What a client does that speaks to the window directly.
    void SendDeleteWindow(unsigned long window);
    bool WindowManagerRunning();

private:
    void* display_;
};

}  // namespace cl::test
