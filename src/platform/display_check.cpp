/*
 * Tries a real connection to the display server and closes it again at once, so that a failure can
 * be told in words. The platform variable picks the Wayland or the X11 branch, and an empty result
 * means no problem was found.
 */
#include "platform/display_check.h"

#include <cstdlib>
#include <string_view>
#include <wayland-client.h>
#include <xcb/xcb.h>

namespace cl {
namespace {

// An unset variable and an empty one give the same result.
std::string Value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string DisplayProblem() {
    const std::string platform = Value("QT_QPA_PLATFORM");
    // A prefix test, so "wayland-egl" counts too.
    if (platform.rfind("wayland", 0) == 0) {
        const std::string name = Value("WAYLAND_DISPLAY");
        // libwayland says so itself on standard error when it has no runtime directory to look in.
        const bool findable = !Value("XDG_RUNTIME_DIR").empty() || (!name.empty() && name[0] == '/');
        // Without a runtime directory only an absolute socket path can be found, so other names
        // skip the attempt and go straight to the error text.
        if (wl_display* display = findable ? wl_display_connect(nullptr) : nullptr) {
            wl_display_disconnect(display);
            return {};
        }
        return "cannot open the display: " +
               (name.empty() ? std::string("WAYLAND_DISPLAY is not set")
                             : "no compositor answers at WAYLAND_DISPLAY=" + name);
    }
    if (!platform.empty() && platform.rfind("xcb", 0) != 0) return {};  // offscreen, minimal: no display
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    // xcb_connect returns an object even when it fails, and that must be released too.
    xcb_disconnect(connection);
    if (!failed) return {};
    const std::string name = Value("DISPLAY");
    return "cannot open the display: " +
           (name.empty() ? std::string("DISPLAY is not set") : "no X server answers at DISPLAY=" + name);
}

}  // namespace cl
