#pragma once
// An X connection of the test's own, for what xdotool cannot do: the pointer's image, a close
// request through the window manager, WM_DELETE_WINDOW, and grabs of a second client. Xlib
// stays out of the tests' headers.

namespace cl::test {

class XClient {
public:
    XClient();
    ~XClient();  // lets go of its grabs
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

    // Grabs on the root window: they succeed only when no other client holds the keyboard
    // or the pointer.
    bool TryGrabKeyboard();
    bool TryGrabPointer();
    void Ungrab();

private:
    void* display_;
};

}  // namespace cl::test
