#include "locker/x_cover.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <ctime>

namespace cl::lock {
namespace {

constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

struct Rect {
    int x, y;
    unsigned width, height;
};

Rect RootRect(Display* display, Window root) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    return {0, 0, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height)};
}

// The primary monitor (RandR: marked primary, else holding the primary output), else the
// first one, else the whole root window.
Rect PrimaryRect(Display* display, Window root, bool randr) {
    int count = 0;
    XRRMonitorInfo* monitors = randr ? XRRGetMonitors(display, root, True, &count) : nullptr;
    Rect rect = RootRect(display, root);
    if (monitors && count > 0) {
        const RROutput output = XRRGetOutputPrimary(display, root);
        XRRMonitorInfo* const end = monitors + count;
        const XRRMonitorInfo* chosen = std::find_if(monitors, end, [](auto& m) { return m.primary; });
        if (chosen == end)
            chosen = std::find_if(monitors, end, [&](auto& m) {
                return output && std::find(m.outputs, m.outputs + m.noutput, output) != m.outputs + m.noutput;
            });
        if (chosen == end) chosen = monitors;
        rect = {chosen->x, chosen->y, static_cast<unsigned>(chosen->width), static_cast<unsigned>(chosen->height)};
    }
    if (monitors) XRRFreeMonitors(monitors);
    return rect;
}

// Raises the window unless it already is the topmost child of parent; raising only when
// needed keeps our own ConfigureNotify from raising again for ever.
void RaiseIfCovered(Display* display, Window parent, Window window) {
    Window root = 0, grandparent = 0, *children = nullptr;
    unsigned count = 0;
    if (!window || !XQueryTree(display, parent, &root, &grandparent, &children, &count)) return;
    const bool ours = std::find(children, children + count, window) != children + count;
    const bool top = count > 0 && children[count - 1] == window;
    if (children) XFree(children);
    if (ours && !top) XRaiseWindow(display, window);
}

Cursor BlankCursor(Display* display, Window root) {
    static const char bits[1] = {0};
    Pixmap pixmap = XCreateBitmapFromData(display, root, bits, 1, 1);
    XColor black{};
    Cursor cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(display, pixmap);
    return cursor;
}

}  // namespace

Cover::Cover(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
    int error = 0;
    if (!XRRQueryExtension(display_, &randrEvents_, &error)) randrEvents_ = -1;
    blank_ = BlankCursor(display_, root_);
    arrow_ = XCreateFontCursor(display_, XC_left_ptr);
}

void Cover::Show() {
    XSelectInput(display_, root_, SubstructureNotifyMask | StructureNotifyMask);
    if (randrEvents_ >= 0) XRRSelectInput(display_, root_, RRScreenChangeNotifyMask);
    CreateWindows();
}

void Cover::CreateWindows() {
    const Rect whole = RootRect(display_, root_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    attributes.cursor = blank_;
    // Its own structure events come through the root window's.
    attributes.event_mask = VisibilityChangeMask | SubstructureNotifyMask;
    window_ = XCreateWindow(display_, root_, 0, 0, whole.width, whole.height, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask, &attributes);
    XStoreName(display_, window_, "cinelume-lock");
    const Rect stage = PrimaryRect(display_, root_, randrEvents_ >= 0);
    attributes.event_mask = SubstructureNotifyMask;
    stage_ = XCreateWindow(display_, window_, stage.x, stage.y, stage.width, stage.height, 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    stageX_ = stage.x;
    stageY_ = stage.y;
    prompt_ = 0;
    XMapWindow(display_, stage_);
    XMapRaised(display_, window_);
    XFlush(display_);
}

Cover::Grab Cover::GrabInput() {
    bool keyboard = false;
    bool pointer = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        keyboard = keyboard ||
                   XGrabKeyboard(display_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        pointer = pointer || XGrabPointer(display_, root_, False, kPointerEvents, GrabModeAsync, GrabModeAsync, None,
                                          blank_, CurrentTime) == GrabSuccess;
        if (keyboard && pointer) return Grab::Held;
        const timespec pause{0, 50 * 1000000L};
        nanosleep(&pause, nullptr);
    }
    XUngrabKeyboard(display_, CurrentTime);
    XUngrabPointer(display_, CurrentTime);
    XFlush(display_);
    return keyboard ? Grab::PointerBusy : Grab::KeyboardBusy;
}

void Cover::ShowPointer(bool shown) {
    XChangeActivePointerGrab(display_, kPointerEvents, shown ? arrow_ : blank_, CurrentTime);
}

void Cover::SetPromptWindow(unsigned long window) {
    prompt_ = window;
    RaiseIfCovered(display_, stage_, prompt_);
}

bool Cover::Handle(const XEvent& event) {
    if (randrEvents_ >= 0 && event.type == randrEvents_ + RRScreenChangeNotify) {
        XRRUpdateConfiguration(const_cast<XEvent*>(&event));
        FitToRoot();
        return false;
    }
    Window parent = 0;
    Window window = 0;
    switch (event.type) {
    case MapNotify: parent = event.xmap.event; window = event.xmap.window; break;
    case ConfigureNotify: parent = event.xconfigure.event; window = event.xconfigure.window; break;
    case CirculateNotify: parent = event.xcirculate.event; window = event.xcirculate.window; break;
    case ReparentNotify: parent = event.xreparent.event; window = event.xreparent.window; break;
    case UnmapNotify:
        if (event.xunmap.window == window_) XMapRaised(display_, window_);
        if (event.xunmap.window == stage_) XMapWindow(display_, stage_);
        return false;
    case DestroyNotify:
        if (event.xdestroywindow.window != window_) return false;
        CreateWindows();
        return true;
    case VisibilityNotify:
        if (event.xvisibility.window == window_ && event.xvisibility.state != VisibilityUnobscured)
            XRaiseWindow(display_, window_);
        return false;
    default:
        return false;
    }
    if (event.type == ConfigureNotify && parent == root_ && (window == root_ || window == window_)) {
        const Rect whole = RootRect(display_, root_);
        if (window == root_ || event.xconfigure.x != 0 || event.xconfigure.y != 0 ||
            static_cast<unsigned>(event.xconfigure.width) != whole.width ||
            static_cast<unsigned>(event.xconfigure.height) != whole.height)
            FitToRoot();
    }
    if (parent == root_) RaiseIfCovered(display_, root_, window_);
    if (parent == stage_) RaiseIfCovered(display_, stage_, prompt_);
    return false;
}

void Cover::FitToRoot() {
    const Rect whole = RootRect(display_, root_);
    XMoveResizeWindow(display_, window_, 0, 0, whole.width, whole.height);
    const Rect stage = PrimaryRect(display_, root_, randrEvents_ >= 0);
    XMoveResizeWindow(display_, stage_, stage.x, stage.y, stage.width, stage.height);
    stageX_ = stage.x;
    stageY_ = stage.y;
}

Point Cover::Pointer() const {
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    XQueryPointer(display_, root_, &root, &child, &x, &y, &windowX, &windowY, &mask);
    return {x, y};
}

void Cover::Release() {
    XUngrabPointer(display_, CurrentTime);
    XUngrabKeyboard(display_, CurrentTime);
    XDestroyWindow(display_, window_);
    XSync(display_, False);
}

}  // namespace cl::lock
