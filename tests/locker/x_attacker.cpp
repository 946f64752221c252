#include "locker/x_attacker.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstring>

namespace cl::test {
namespace {

Display* Dpy(void* display) { return static_cast<Display*>(display); }

// A window that went away under a request is part of the game here.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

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

XAttacker::XAttacker() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(IgnoreError); }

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
    if (!cover || !XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
    const bool top = count > 0 && children[count - 1] == cover;
    if (children) XFree(children);
    XWindowAttributes attributes{};
    XWindowAttributes rootAttributes{};
    return top && XGetWindowAttributes(d, cover, &attributes) &&
           XGetWindowAttributes(d, DefaultRootWindow(d), &rootAttributes) && attributes.map_state == IsViewable &&
           attributes.x == 0 && attributes.y == 0 && attributes.width == rootAttributes.width &&
           attributes.height == rootAttributes.height;
}

QRect XAttacker::Stage() {
    Display* d = Dpy(display_);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    const unsigned long cover = Cover();
    if (!cover || !XQueryTree(d, cover, &root, &parent, &children, &count)) return {};
    XWindowAttributes attributes{};
    const bool found = count > 0 && XGetWindowAttributes(d, children[0], &attributes);
    if (children) XFree(children);
    return found ? QRect(attributes.x, attributes.y, attributes.width, attributes.height) : QRect();
}

QRgb XAttacker::Pixel(QPoint point) {
    Display* d = Dpy(display_);
    XImage* image = XGetImage(d, DefaultRootWindow(d), point.x(), point.y(), 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return 0xff000000u | (pixel & 0xffffffu);  // the 24-bit TrueColor visual of Xvfb
}

unsigned long XAttacker::MapWindow(Kind kind, QRect rect, QRgb colour) {
    Display* d = Dpy(display_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = kind == Kind::OverrideRedirect;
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
        XChangeProperty(d, window, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&state), 1);
    }
    XMapRaised(d, window);
    XSync(d, False);
    return window;
}

bool XAttacker::Viewable(unsigned long window) {
    XWindowAttributes attributes{};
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
    const long flags = (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12);  // x, y, w, h; from a pager
    SendToRoot(Dpy(display_), window, "_NET_MOVERESIZE_WINDOW", {flags, rect.x(), rect.y(), rect.width(), rect.height()});
}

void XAttacker::RequestState(unsigned long window, const char* state) {
    const long atom = static_cast<long>(XInternAtom(Dpy(display_), state, False));
    SendToRoot(Dpy(display_), window, "_NET_WM_STATE", {1, atom, 0, 2, 0});  // add, from a pager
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
    XSendEvent(d, window, False, NoEventMask, &key);
    XSendEvent(d, window, False, NoEventMask, &button);
    XSync(d, False);
}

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
