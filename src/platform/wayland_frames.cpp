#include "platform/wayland_frames.h"

#include <QDeadlineTimer>
#include <poll.h>
#include <wayland-client.h>

namespace cl {
namespace {

// The compositor's globals, read on a connection of this function's own.
struct Globals {
    QByteArrayList interfaces;
    bool complete = false;

    static void Global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        static_cast<Globals*>(data)->interfaces.append(QByteArray(interface));
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static void Done(void* data, wl_callback*, uint32_t) { static_cast<Globals*>(data)->complete = true; }

    static constexpr wl_registry_listener kRegistry{&Global, &GlobalRemove};
    static constexpr wl_callback_listener kSync{&Done};
};

// Reads and dispatches the connection's events until every global is in, or the time is up.
void ReadGlobals(wl_display* display, Globals& globals, int timeoutMs) {
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &Globals::kRegistry, &globals);
    wl_callback* sync = wl_display_sync(display);  // answered after every global
    wl_callback_add_listener(sync, &Globals::kSync, &globals);
    const QDeadlineTimer deadline(timeoutMs);
    while (!globals.complete) {
        if (wl_display_prepare_read(display) != 0) {  // events are queued: dispatch them first
            if (wl_display_dispatch_pending(display) < 0) break;
            continue;
        }
        wl_display_flush(display);
        pollfd socket{wl_display_get_fd(display), POLLIN, 0};
        const qint64 left = deadline.remainingTime();
        // A compositor that takes connections but does not answer must not hold the run.
        if (left <= 0 || ::poll(&socket, 1, static_cast<int>(left)) <= 0) {
            wl_display_cancel_read(display);
            break;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) break;
    }
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
}

}  // namespace

bool CompositorDrawsFrames(const QByteArrayList& interfaces) {
    return interfaces.contains(QByteArrayLiteral("zxdg_decoration_manager_v1"));
}

void LeaveWindowFramesToCompositor(int timeoutMs) {
    if (qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION")) return;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return;
    Globals globals;
    ReadGlobals(display, globals, timeoutMs);
    wl_display_disconnect(display);
    if (globals.complete && CompositorDrawsFrames(globals.interfaces))
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}

}  // namespace cl
