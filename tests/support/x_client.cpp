/*
 * Talks to the X server over a connection of its own, so the server sees a client separate from
 * the one Qt uses. The connection is kept as a void pointer, which Dpy turns back into a Display.
 * Ok() has to be true before the other methods are called, as they pass the connection on
 * unchecked. Xlib buffers requests, so sending a message ends in XFlush and grabbing or releasing
 * in XSync.
 */
#include "support/x_client.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace cl::test {
namespace {

Display* Dpy(void* display) { return static_cast<Display*>(display); }

}  // namespace

XClient::XClient() : display_(XOpenDisplay(nullptr)) {}

XClient::~XClient() {
    if (display_ == nullptr) return;
    Ungrab();
    XCloseDisplay(Dpy(display_));
}

// The pointer counts as hidden when each pixel has alpha 0 in bits 24 to 31: 0xff000000 is opaque
// black and shows, 0x00000000 does not. If the image cannot be had, the answer is false.
bool XClient::PointerHidden() {
    XFixesCursorImage* image = XFixesGetCursorImage(Dpy(display_));
    if (!image) return false;
    bool blank = true;
    for (int i = 0; i < image->width * image->height; ++i)
        if ((image->pixels[i] >> 24) & 0xff) blank = false;
    XFree(image);
    return blank;
}

namespace {

// A client message about window, sent to destination with the event mask.
void SendClientMessage(Display* d, unsigned long window, const char* type, long first, long second,
                       unsigned long destination, long mask) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    // The mask decides who receives the event. The substructure masks on the root reach the window
    // manager; NoEventMask reaches the client that created the destination window.
    XSendEvent(d, destination, False, mask, &event);
    XFlush(d);
}

}  // namespace

void XClient::AskWindowManagerToClose(unsigned long window) {
    Display* d = Dpy(display_);
    SendClientMessage(d, window, "_NET_CLOSE_WINDOW", CurrentTime, 2 /* from a pager */, DefaultRootWindow(d),
                      SubstructureRedirectMask | SubstructureNotifyMask);
}

void XClient::SendDeleteWindow(unsigned long window) {
    Display* d = Dpy(display_);
    SendClientMessage(d, window, "WM_PROTOCOLS", static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False)),
                      CurrentTime, window, NoEventMask);
}

bool XClient::WindowManagerRunning() {
    Display* d = Dpy(display_);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Success is also returned for a property that does not exist, with a count of 0, so the count
    // has to be tested too.
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                                          &format, &count, &after, &data) == Success &&
                       count > 0;
    if (data) XFree(data);
    return found;
}

bool XClient::TryGrabKeyboard() {
    Display* d = Dpy(display_);
    const int status = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(d, False);
    return status == GrabSuccess;
}

bool XClient::TryGrabPointer() {
    Display* d = Dpy(display_);
    const int status = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                    None, None, CurrentTime);
    XSync(d, False);
    return status == GrabSuccess;
}

// Releasing a grab that is not held does nothing, so the destructor can call this in any state.
// After XSync the server has handled the release, and another client can grab at once.
void XClient::Ungrab() {
    Display* d = Dpy(display_);
    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
    XSync(d, False);
}

}  // namespace cl::test
