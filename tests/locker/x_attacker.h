#pragma once
// Another client on the locker's display, for what xdotool cannot do: it finds the cover,
// reads pixels of the root window, maps windows of several kinds over everything and sends
// the requests wmctrl or a pager sends. Xlib stays out of the tests' headers.

#include <QPoint>
#include <QRect>
#include <QRgb>

namespace cl::test {

class XAttacker {
public:
    XAttacker();
    ~XAttacker();
    XAttacker(const XAttacker&) = delete;
    XAttacker& operator=(const XAttacker&) = delete;
    bool Ok() const { return display_ != nullptr; }

    // The locker's cover (the root window's child named "cinelume-lock"), 0 when none.
    unsigned long Cover();
    // The cover is mapped, as large as the root window and the topmost child of the root.
    bool CoverWholeAndOnTop();
    // The stage: the cover's child window, in root coordinates.
    QRect Stage();
    QRgb Pixel(QPoint point);

    enum class Kind { Managed, OverrideRedirect, StaysAbove, FullScreen };
    // A window of this client in one colour, mapped and raised.
    unsigned long MapWindow(Kind kind, QRect rect, QRgb colour);
    bool Viewable(unsigned long window);
    void Raise(unsigned long window);
    void Lower(unsigned long window);
    void Destroy(unsigned long window);
    // What "wmctrl -e" and "wmctrl -b add,STATE" send to the window manager.
    void RequestMoveResize(unsigned long window, QRect rect);
    void RequestState(unsigned long window, const char* state);
    // Events made up and sent to the window's owner (XSendEvent): a key press and a button
    // press over it; its destruction.
    void SendFakeInput(unsigned long window);
    void SendFakeDestroy(unsigned long window);

private:
    void* display_;
};

}  // namespace cl::test
