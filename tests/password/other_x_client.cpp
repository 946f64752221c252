/*
 * Acts as a second X client with its own connection, so that a test can find out whether the
 * keyboard or pointer is free to grab. A successful try keeps the grab until Ungrab() or the
 * destructor, which releases both before closing the display.
 */
#include "dialog_driver.h"

// After every Qt header: Xlib defines macros such as Bool and Status.
#include <X11/Xlib.h>

namespace cl::test {

OtherXClient::OtherXClient() : display_(XOpenDisplay(nullptr)) {}

OtherXClient::~OtherXClient() {
    if (display_ != nullptr) {
        Ungrab();
        XCloseDisplay(display_);
    }
}

bool OtherXClient::TryGrabKeyboard() {
    const int status = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    XSync(display_, False);
    return status == GrabSuccess;
}

bool OtherXClient::TryGrabPointer() {
    const int status = XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask,
                                    GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XSync(display_, False);
    return status == GrabSuccess;
}

void OtherXClient::Ungrab() {
    XUngrabKeyboard(display_, CurrentTime);
    XUngrabPointer(display_, CurrentTime);
    // Ungrab requests are only queued; XSync returns once the server has handled them.
    XSync(display_, False);
}

}  // namespace cl::test
