#include "locker/x_cover.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <ctime>

namespace cl::lock {
namespace {

constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

Area RootArea(Display* display, Window root) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    return {0, 0, attributes.width, attributes.height};
}

Area Intersection(const Area& a, const Area& b) {
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return right > left && bottom > top ? Area{left, top, right - left, bottom - top} : Area{};
}

std::vector<Monitor> Monitors(Display* display, Window root, bool randr) {
    int count = 0;
    XRRMonitorInfo* info = randr ? XRRGetMonitors(display, root, True, &count) : nullptr;
    const RROutput output = info ? XRRGetOutputPrimary(display, root) : 0;
    std::vector<Monitor> monitors;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = info[i];
        monitors.push_back({{m.x, m.y, m.width, m.height},
                            m.primary != 0,
                            output && std::find(m.outputs, m.outputs + m.noutput, output) != m.outputs + m.noutput});
    }
    if (info) XRRFreeMonitors(info);
    return monitors;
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

Area StageArea(const std::vector<Monitor>& monitors, Area screen) {
    std::vector<Monitor> onScreen;
    for (const Monitor& monitor : monitors)
        if (const Area part = Intersection(monitor.area, screen); part.width > 0)
            onScreen.push_back({part, monitor.primary, monitor.primaryOutput});
    auto chosen = std::find_if(onScreen.begin(), onScreen.end(), [](auto& m) { return m.primary; });
    if (chosen == onScreen.end())
        chosen = std::find_if(onScreen.begin(), onScreen.end(), [](auto& m) { return m.primaryOutput; });
    if (chosen == onScreen.end()) chosen = onScreen.begin();
    return chosen == onScreen.end() ? screen : chosen->area;
}

Cover::Cover(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
    int error = 0;
    if (!XRRQueryExtension(display_, &randrEvents_, &error)) randrEvents_ = -1;
    if (!XShapeQueryExtension(display_, &shapeEvents_, &error)) shapeEvents_ = -1;
    blank_ = BlankCursor(display_, root_);
    arrow_ = XCreateFontCursor(display_, XC_left_ptr);
}

void Cover::Show() {
    XSelectInput(display_, root_, SubstructureNotifyMask | StructureNotifyMask);
    if (randrEvents_ >= 0) XRRSelectInput(display_, root_, RRScreenChangeNotifyMask);
    CreateWindows();
}

void Cover::CreateWindows() {
    const Area whole = RootArea(display_, root_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    attributes.cursor = blank_;
    // Its own structure events come through the root window's.
    attributes.event_mask = VisibilityChangeMask | SubstructureNotifyMask;
    window_ = XCreateWindow(display_, root_, 0, 0, whole.width, whole.height, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask, &attributes);
    XStoreName(display_, window_, "cinelume-lock");
    WatchShape(window_);
    CreateStage();
    XMapRaised(display_, window_);
    XFlush(display_);
}

void Cover::CreateStage() {
    stageArea_ = StageArea(Monitors(display_, root_, randrEvents_ >= 0), RootArea(display_, root_));
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    attributes.event_mask = SubstructureNotifyMask;
    stage_ = XCreateWindow(display_, window_, stageArea_.x, stageArea_.y, static_cast<unsigned>(stageArea_.width),
                           static_cast<unsigned>(stageArea_.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWEventMask, &attributes);
    WatchShape(stage_);
    prompt_ = 0;
    XMapWindow(display_, stage_);
}

void Cover::WatchShape(Window window) {
    if (shapeEvents_ >= 0) XShapeSelectInput(display_, window, ShapeNotifyMask);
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
    if (shapeEvents_ >= 0 && event.type == shapeEvents_ + ShapeNotify) {
        // Our own reset comes back as an event too, with no shape: only a shape is undone.
        const auto& shape = reinterpret_cast<const XShapeEvent&>(event);
        if (shape.shaped && (shape.window == window_ || shape.window == stage_))
            XShapeCombineMask(display_, shape.window, shape.kind, 0, 0, None, ShapeSet);
        return false;
    }
    Window parent = 0;
    Window window = 0;
    switch (event.type) {
    // A new window goes on top of its siblings: the cover (and the prompt in the stage) goes
    // back above it before it can map, so that it never shows over them at all.
    case CreateNotify: parent = event.xcreatewindow.parent; window = event.xcreatewindow.window; break;
    case MapNotify: parent = event.xmap.event; window = event.xmap.window; break;
    case ConfigureNotify: parent = event.xconfigure.event; window = event.xconfigure.window; break;
    case CirculateNotify: parent = event.xcirculate.event; window = event.xcirculate.window; break;
    case ReparentNotify:
        parent = event.xreparent.event;
        window = event.xreparent.window;
        // Taken into another client's window: back to where it belongs, or, when it went
        // with that window, made anew (its DestroyNotify went to that window's owner only).
        if (window == window_ && event.xreparent.parent != root_ && !TakeBack(window_, root_, 0, 0)) {
            CreateWindows();
            return true;
        }
        if (window == stage_ && event.xreparent.parent != window_ &&
            !TakeBack(stage_, window_, stageArea_.x, stageArea_.y)) {
            CreateStage();
            return true;
        }
        if (window == prompt_ && parent == stage_ && event.xreparent.parent != stage_) TakeBack(prompt_, stage_, 0, 0);
        break;
    case UnmapNotify:
        if (event.xunmap.window == window_) XMapRaised(display_, window_);
        if (event.xunmap.window == stage_) XMapWindow(display_, stage_);
        return false;
    case DestroyNotify:
        if (event.xdestroywindow.window == window_) {
            CreateWindows();
            return true;
        }
        if (event.xdestroywindow.window == stage_ && event.xdestroywindow.event == window_) {
            CreateStage();
            return true;
        }
        return false;
    case VisibilityNotify:
        if (event.xvisibility.window == window_ && event.xvisibility.state != VisibilityUnobscured)
            XRaiseWindow(display_, window_);
        return false;
    default:
        return false;
    }
    if (event.type == ConfigureNotify && parent == root_ && (window == root_ || window == window_)) {
        const Area whole = RootArea(display_, root_);
        if (window == root_ || Area{event.xconfigure.x, event.xconfigure.y, event.xconfigure.width,
                                    event.xconfigure.height} != whole)
            FitToRoot();
    }
    if (event.type == ConfigureNotify && parent == window_ && window == stage_ && !StageInPlace(event.xconfigure))
        XMoveResizeWindow(display_, stage_, stageArea_.x, stageArea_.y, static_cast<unsigned>(stageArea_.width),
                          static_cast<unsigned>(stageArea_.height));
    if (event.type == ConfigureNotify && parent == stage_ && window == prompt_) KeepInStage(event.xconfigure);
    if (parent == root_) RaiseIfCovered(display_, root_, window_);
    if (parent == stage_) RaiseIfCovered(display_, stage_, prompt_);
    return false;
}

void Cover::KeepInStage(const XConfigureEvent& event) {
    // The prompt places its dialogs inside the stage; moved out of it, one is put back at the
    // nearest place inside (the top left corner when it is larger than the stage).
    const int width = event.width + 2 * event.border_width, height = event.height + 2 * event.border_width;
    const int x = std::max(0, std::min(event.x, stageArea_.width - width));
    const int y = std::max(0, std::min(event.y, stageArea_.height - height));
    if (x != event.x || y != event.y) XMoveWindow(display_, prompt_, x, y);
}

bool Cover::StageInPlace(const XConfigureEvent& event) const {
    return Area{event.x, event.y, event.width, event.height} == stageArea_ && event.border_width == 0;
}

bool Cover::TakeBack(Window window, Window parent, int x, int y) {
    XReparentWindow(display_, window, parent, x, y);
    XRaiseWindow(display_, window);
    Window root = 0, now = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window, &root, &now, &children, &count)) return false;  // a round trip
    if (children) XFree(children);
    return true;
}

void Cover::FitToRoot() {
    const Area whole = RootArea(display_, root_);
    XMoveResizeWindow(display_, window_, 0, 0, static_cast<unsigned>(whole.width), static_cast<unsigned>(whole.height));
    stageArea_ = StageArea(Monitors(display_, root_, randrEvents_ >= 0), whole);
    XMoveResizeWindow(display_, stage_, stageArea_.x, stageArea_.y, static_cast<unsigned>(stageArea_.width),
                      static_cast<unsigned>(stageArea_.height));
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
