/*
 * Translates X key, button and motion events into InputEvent records. The constructor sets the
 * process's character locale and tries to open an input method with a context. Read passes each
 * key event through that method's filter, then looks up its keysym and text. Without a context,
 * key presses still work, with text limited to what XLookupString gives.
 */
#include "locker/x_input.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace cl::lock {
namespace {

// Latin-1 from XLookupString, as UTF-8.
int Latin1ToUtf8(const char* latin1, int length, char* out, int size) {
    int n = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(latin1[i]);
        // Asks for two free bytes even before an ASCII character, so a two-byte sequence is never
        // cut; the last byte of out may stay unused.
        if (n + 2 > size) break;
        if (c < 0x80) {
            out[n++] = static_cast<char>(c);
        } else {
            // Example: 0xe9 gives 0xc3 (0xc0 | 3), then 0xa9 (0x80 | 0x29).
            out[n++] = static_cast<char>(0xc0 | (c >> 6));
            out[n++] = static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return n;
}

}  // namespace

InputReader::InputReader(Display* display) {
    // Key text in UTF-8 whatever the session's locale, and Xlib's local compose tables only.
    if (!std::setlocale(LC_CTYPE, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    // Leaving here, or when no method opens, keeps context_ null, and Read then takes its Latin-1
    // branch.
    if (!XSupportsLocale() || !XSetLocaleModifiers("@im=none")) return;
    method_ = XOpenIM(display, nullptr, nullptr, nullptr);
    if (!method_) return;
    const Window root = DefaultRootWindow(display);
    context_ = XCreateIC(method_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, root,
                         XNFocusWindow, root, nullptr);
    if (context_) XSetICFocus(context_);
}

InputReader::~InputReader() {
    // The context belongs to the method, so it goes first.
    if (context_) XDestroyIC(context_);
    if (method_) XCloseIM(method_);
}

bool InputReader::Read(XEvent& event, InputEvent& out) {
    out = {};
    switch (event.type) {
    case KeyPress:
    case KeyRelease: {
        // The filter must see releases as well as presses; an event it takes must not be looked
        // up.
        if (XFilterEvent(&event, None)) return false;
        XKeyEvent& key = event.xkey;
        out.kind = event.type == KeyPress ? InputEvent::KeyDown : InputEvent::KeyUp;
        out.code = key.keycode;
        out.state = key.state;
        out.x = key.x_root;
        out.y = key.y_root;
        char latin1[sizeof out.text] = {};
        KeySym keysym = NoSymbol;
        const int length = XLookupString(&key, latin1, sizeof latin1, &keysym, nullptr);
        out.keysym = keysym;
        // Xutf8LookupString is defined for key presses only, so releases take the other branch.
        if (context_ && event.type == KeyPress) {
            // Also the composed character of a dead-key sequence, which arrives with keycode 0.
            Status status = 0;
            const int count = Xutf8LookupString(context_, &key, out.text, sizeof out.text, &keysym, &status);
            out.textLength = count > 0 ? static_cast<size_t>(count) : 0;
            if (status == XLookupKeySym || status == XLookupBoth) out.keysym = keysym;
            // On overflow the returned count is the size needed, which is larger than out.text;
            // this sets the length to 0, as for any status without characters.
            if (status != XLookupChars && status != XLookupBoth) out.textLength = 0;
        } else {
            out.textLength = static_cast<size_t>(std::max(0, Latin1ToUtf8(latin1, length, out.text, sizeof out.text)));
        }
        // The buffer held typed characters; unlike memset, this call is not optimised away.
        explicit_bzero(latin1, sizeof latin1);
        return true;
    }
    case ButtonPress:
    case ButtonRelease:
        out.kind = event.type == ButtonPress ? InputEvent::ButtonDown : InputEvent::ButtonUp;
        out.code = event.xbutton.button;
        out.state = event.xbutton.state;
        out.x = event.xbutton.x_root;
        out.y = event.xbutton.y_root;
        return true;
    case MotionNotify:
        out.kind = InputEvent::Motion;
        out.x = event.xmotion.x_root;
        out.y = event.xmotion.y_root;
        return true;
    default:
        return false;
    }
}

}  // namespace cl::lock
