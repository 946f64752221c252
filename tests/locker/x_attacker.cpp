/*
 * Opens a second connection to the display under test and uses plain Xlib calls to look at the
 * locker's windows and to disturb them. The reading half walks the window tree from the root: the
 * cover is found by name, the stage is looked up below it, and geometry, stacking, shape and
 * pixels are then queried fresh on each call, with nothing cached. The other half maps windows, or
 * sends requests and made-up events at a window id the caller passes in. These calls end in XSync,
 * so the server has processed them before the test goes on. The methods share just the connection,
 * and Ok() must be true before the others are used, because DefaultRootWindow reads through the
 * display pointer.
 */
#include "locker/x_attacker.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <cstring>

namespace cl::test {
namespace {

Display* Dpy(void* display) { return static_cast<Display*>(display); }

// A window that went away under a request is part of the game here.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Sends a window manager request in the form EWMH asks for: the event goes to the root window,
// while its window field names the window it is about. The two substructure masks deliver it to
// the client that manages the root's children. XSync waits for the server, not for the window
// manager, so a caller still has to wait for the effect.
void SendToRoot(Display* d, unsigned long window, const char* type, const long (&data)[5]) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, type, False);
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(d, False);
}

}  // namespace

// Xlib's default handler ends the process on a protocol error, so a window that vanishes between
// two calls would end the test run. With this handler the failing call returns zero or null
// instead, which the methods below check. The handler is set for the whole process, not for this
// connection alone.
XAttacker::XAttacker() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(IgnoreError); }

// Closing the connection also destroys the windows this client created, so windows from MapWindow
// need no cleanup of their own.
XAttacker::~XAttacker() {
    if (display_) XCloseDisplay(Dpy(display_));
}

unsigned long XAttacker::Cover() {
    Display* d = Dpy(display_);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    unsigned long cover = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        // XQueryTree lists children from bottom to top and the loop runs on after a match, so with
        // two windows of that name the upper one is returned.
        if (XFetchName(d, children[i], &name) && name && std::strcmp(name, "cinelume-lock") == 0) cover = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return cover;
}

bool XAttacker::CoverWholeAndOnTop() {
    Display* d = Dpy(display_);
    const unsigned long cover = Cover();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Cover() has walked the tree already, but its list is freed by now; the stacking order is
    // read again here. A cover that is gone by this point is simply no longer the last child.
    if (!cover || !XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
    const bool top = count > 0 && children[count - 1] == cover;
    if (children) XFree(children);
    XWindowAttributes attributes{};
    XWindowAttributes rootAttributes{};
    // The chain stops at the first failure, so the attributes stay zeroed unless the cover is on
    // top. On an 800x600 root the cover must be at 0,0 and measure exactly 800x600; one pixel less
    // gives false.
    const bool whole = top && XGetWindowAttributes(d, cover, &attributes) &&
                       XGetWindowAttributes(d, DefaultRootWindow(d), &rootAttributes) &&
                       attributes.map_state == IsViewable && attributes.x == 0 && attributes.y == 0 &&
                       attributes.width == rootAttributes.width && attributes.height == rootAttributes.height;
    // An unshaped window answers with the one rectangle of its own size.
    for (int kind : {ShapeBounding, ShapeInput}) {
        int rectangles = 0, ordering = 0;
        XRectangle* shape = whole ? XShapeGetRectangles(d, cover, kind, &rectangles, &ordering) : nullptr;
        // An empty shape gives no rectangle, and a shape with a hole gives several, so both fail.
        // When whole is false no shape is fetched and the first round already returns false.
        const bool full = shape && rectangles == 1 && shape[0].x == 0 && shape[0].y == 0 &&
                          shape[0].width == attributes.width && shape[0].height == attributes.height;
        if (shape) XFree(shape);
        if (!full) return false;
    }
    return whole;
}

QRect XAttacker::Stage() {
    const unsigned long stage = StageWindow();
    XWindowAttributes attributes{};
    // The position is relative to the cover, and equals root coordinates while the cover's corner
    // sits at the root's corner.
    if (!stage || !XGetWindowAttributes(Dpy(display_), stage, &attributes)) return {};
    return QRect(attributes.x, attributes.y, attributes.width, attributes.height);
}

unsigned long XAttacker::StageWindow() {
    Display* d = Dpy(display_);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    const unsigned long cover = Cover();
    if (!cover || !XQueryTree(d, cover, &root, &parent, &children, &count)) return 0;
    // The first child is the bottom one, so a window put on top inside the cover later is not
    // mistaken for the stage. TopChild reads the other end of the same kind of list.
    const unsigned long stage = count > 0 ? children[0] : 0;
    if (children) XFree(children);
    return stage;
}

unsigned long XAttacker::TopChild(unsigned long window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!window || !XQueryTree(Dpy(display_), window, &root, &parent, &children, &count)) return 0;
    const unsigned long top = count > 0 ? children[count - 1] : 0;
    if (children) XFree(children);
    return top;
}

QRgb XAttacker::Pixel(QPoint point) {
    Display* d = Dpy(display_);
    XImage* image = XGetImage(d, DefaultRootWindow(d), point.x(), point.y(), 1, 1, AllPlanes, ZPixmap);
    // A point outside the root makes XGetImage fail. The returned 0 has alpha 0, so it cannot be
    // confused with a real pixel, not even black, which comes back as 0xff000000.
    if (!image) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return 0xff000000u | (pixel & 0xffffffu);  // the 24-bit TrueColor visual of Xvfb
}

QRect XAttacker::RootRect() {
    XWindowAttributes attributes{};
    XGetWindowAttributes(Dpy(display_), DefaultRootWindow(Dpy(display_)), &attributes);
    return QRect(0, 0, attributes.width, attributes.height);
}

QImage XAttacker::Screen() {
    Display* d = Dpy(display_);
    const QRect root = RootRect();
    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, root.width(), root.height(), AllPlanes, ZPixmap);
    if (!image) return {};
    QImage screen(root.size(), QImage::Format_RGB32);
    for (int y = 0; y < root.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(screen.scanLine(y));
        // Same conversion as in Pixel, so colours from both can be compared directly.
        for (int x = 0; x < root.width(); ++x) line[x] = 0xff000000u | (XGetPixel(image, x, y) & 0xffffffu);
    }
    XDestroyImage(image);
    return screen;
}

void XAttacker::PaintDesktop(QRgb colour) {
    Display* d = Dpy(display_);
    XSetWindowBackground(d, DefaultRootWindow(d), colour & 0xffffffu);
    // Setting the background changes nothing on the screen by itself; clearing the root repaints
    // it with the new colour.
    XClearWindow(d, DefaultRootWindow(d));
    XSync(d, False);
}

unsigned long XAttacker::MapWindow(Kind kind, QRect rect, QRgb colour) {
    Display* d = Dpy(display_);
    XSetWindowAttributes attributes{};
    // Override-redirect windows bypass the window manager when they are mapped, placed or raised.
    // The other kinds pass through it, so where and when they appear is its decision.
    attributes.override_redirect = kind == Kind::OverrideRedirect || kind == Kind::Unmapped;
    attributes.background_pixel = colour & 0xffffffu;
    const Window window = XCreateWindow(d, DefaultRootWindow(d), rect.x(), rect.y(), rect.width(), rect.height(), 0,
                                        CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    XStoreName(d, window, "intruder");
    XSizeHints hints{};
    hints.flags = USPosition | USSize;  // where it asks to be: the window manager places it there
    hints.x = rect.x();
    hints.y = rect.y();
    hints.width = rect.width();
    hints.height = rect.height();
    XSetWMNormalHints(d, window, &hints);
    if (kind == Kind::StaysAbove || kind == Kind::FullScreen) {
        const Atom state = XInternAtom(d, kind == Kind::StaysAbove ? "_NET_WM_STATE_ABOVE" : "_NET_WM_STATE_FULLSCREEN", False);
        // The state is written before the window is mapped, since a window manager reads this
        // property at that moment; for a mapped window RequestState sends a message instead.
        // Format 32 data is passed as an array of longs, which is why a whole Atom can be handed
        // over by address.
        XChangeProperty(d, window, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&state), 1);
    }
    if (kind != Kind::Unmapped) XMapRaised(d, window);
    XSync(d, False);
    return window;
}

bool XAttacker::Viewable(unsigned long window) {
    XWindowAttributes attributes{};
    // IsViewable also requires all ancestors to be mapped, so a mapped window inside an unmapped
    // parent gives false, as does a destroyed one.
    return XGetWindowAttributes(Dpy(display_), window, &attributes) && attributes.map_state == IsViewable;
}

void XAttacker::Raise(unsigned long window) {
    XRaiseWindow(Dpy(display_), window);
    XSync(Dpy(display_), False);
}

void XAttacker::Lower(unsigned long window) {
    XLowerWindow(Dpy(display_), window);
    XSync(Dpy(display_), False);
}

void XAttacker::Destroy(unsigned long window) {
    XDestroyWindow(Dpy(display_), window);
    XSync(Dpy(display_), False);
}

void XAttacker::RequestMoveResize(unsigned long window, QRect rect) {
    // The flags add up to 0x2f00: 0xf00 marks the four values as present, 0x2000 names the source.
    // The low byte stays 0, which leaves the gravity to the window's own.
    const long flags = (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12);  // x, y, w, h; from a pager
    SendToRoot(Dpy(display_), window, "_NET_MOVERESIZE_WINDOW", {flags, rect.x(), rect.y(), rect.width(), rect.height()});
}

void XAttacker::RequestState(unsigned long window, const char* state) {
    const long atom = static_cast<long>(XInternAtom(Dpy(display_), state, False));
    SendToRoot(Dpy(display_), window, "_NET_WM_STATE", {1, atom, 0, 2, 0});  // add, from a pager
}

void XAttacker::ShapeEmpty(unsigned long window, Shape shape) {
    // ShapeSet with zero rectangles replaces the region by an empty one. The window stays mapped
    // with its size unchanged, so its attributes do not show the difference; CoverWholeAndOnTop
    // notices it through the shape query.
    XShapeCombineRectangles(Dpy(display_), window, shape == Shape::Bounding ? ShapeBounding : ShapeInput, 0, 0,
                            nullptr, 0, ShapeSet, Unsorted);
    XSync(Dpy(display_), False);
}

void XAttacker::Reparent(unsigned long window, unsigned long parent, QPoint at) {
    // The server unmaps a mapped window, moves it and maps it again, and it ends on top of its new
    // siblings.
    XReparentWindow(Dpy(display_), window, parent, at.x(), at.y());
    XSync(Dpy(display_), False);
}

void XAttacker::ReparentAndDestroyParent(unsigned long window, unsigned long parent) {
    // With the server grabbed, no request of the window's owner comes between the two.
    XGrabServer(Dpy(display_));
    XReparentWindow(Dpy(display_), window, parent, 0, 0);
    // Destroying a window takes its inferiors along, so the window moved a step earlier goes too,
    // although another client may have created it.
    XDestroyWindow(Dpy(display_), parent);
    XUngrabServer(Dpy(display_));
    XSync(Dpy(display_), False);
}

void XAttacker::Move(unsigned long window, QPoint at) {
    XMoveWindow(Dpy(display_), window, at.x(), at.y());
    XSync(Dpy(display_), False);
}

void XAttacker::SendFakeInput(unsigned long window) {
    Display* d = Dpy(display_);
    XEvent key{};
    key.xkey.type = KeyPress;
    key.xkey.window = window;
    key.xkey.root = DefaultRootWindow(d);
    key.xkey.keycode = XKeysymToKeycode(d, XK_Return);
    key.xkey.same_screen = True;
    XEvent button{};
    button.xbutton.type = ButtonPress;
    button.xbutton.window = window;
    button.xbutton.root = DefaultRootWindow(d);
    button.xbutton.button = 1;
    button.xbutton.same_screen = True;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events were selected on it. It marks the event as sent, which is how a
    // receiver can tell it from real input.
    XSendEvent(d, window, False, NoEventMask, &key);
    XSendEvent(d, window, False, NoEventMask, &button);
    XSync(d, False);
}

// The window itself stays alive; just the message claims that it is gone.
void XAttacker::SendFakeDestroy(unsigned long window) {
    Display* d = Dpy(display_);
    XEvent destroyed{};
    destroyed.xdestroywindow.type = DestroyNotify;
    destroyed.xdestroywindow.event = window;
    destroyed.xdestroywindow.window = window;
    XSendEvent(d, window, False, NoEventMask, &destroyed);
    XSync(d, False);
}

}  // namespace cl::test
