#pragma once
// Another client on the locker's display, for what xdotool cannot do: it finds the cover,
// reads pixels of the root window, maps windows of several kinds over everything and sends
// the requests wmctrl or a pager sends. Xlib stays out of the tests' headers.

#include <QImage>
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
    // The cover is mapped, as large as the root window and the topmost child of the root, and
    // neither its bounding nor its input shape leaves out any part of it.
    bool CoverWholeAndOnTop();
    // The stage: the cover's child window, in root coordinates.
    QRect Stage();
    unsigned long StageWindow();
    // The topmost child of a window (in the stage, the prompt's window while it shows), 0: none.
    unsigned long TopChild(unsigned long window);
    QRgb Pixel(QPoint point);
    // The whole root window as it shows, and its size.
    QImage Screen();
    QRect RootRect();
    // Paints the desktop (the root window's background) in one colour.
    void PaintDesktop(QRgb colour);

    // Unmapped: an override-redirect window only created, on top of its siblings as every new
    // window is, to be mapped at any moment.
    enum class Kind { Managed, OverrideRedirect, StaysAbove, FullScreen, Unmapped };
    // A window of this client in one colour, mapped and raised (Unmapped: neither).
    unsigned long MapWindow(Kind kind, QRect rect, QRgb colour);
    bool Viewable(unsigned long window);
    void Raise(unsigned long window);
    void Lower(unsigned long window);
    void Destroy(unsigned long window);
    // What "wmctrl -e" and "wmctrl -b add,STATE" send to the window manager.
    void RequestMoveResize(unsigned long window, QRect rect);
    void RequestState(unsigned long window, const char* state);
    // Requests on any window, as any client may send them: an empty bounding or input shape,
    // a new parent, a new place.
    enum class Shape { Bounding, Input };
    void ShapeEmpty(unsigned long window, Shape shape);
    void Reparent(unsigned long window, unsigned long parent, QPoint at);
    // Into the parent, and the parent destroyed with it before its owner can do anything.
    void ReparentAndDestroyParent(unsigned long window, unsigned long parent);
    void Move(unsigned long window, QPoint at);
    // Events made up and sent to the window's owner (XSendEvent): a key press and a button
    // press over it; its destruction.
    void SendFakeInput(unsigned long window);
    void SendFakeDestroy(unsigned long window);

private:
    void* display_;
};

}  // namespace cl::test
