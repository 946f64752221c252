/*
 * Reads the globals the compositor announces on Qt's Wayland connection and keeps shortcuts
 * inhibitors on the toplevel windows that show. RegistryScan does one blocking read on a private
 * event queue; AskCompositor turns the result into flags and discards the scan, while Create hands
 * its queue and registry on to a ShortcutsInhibitor. From then on an application-wide event filter
 * calls Follow and Drop as windows are exposed, hidden or lose their surface.
 */
#include "platform/wayland_shortcuts.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"
#include "platform/session_platform.h"

namespace cl {

// The registry of Qt's connection, read on a queue of its own.
struct RegistryScan {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_registry* registry = nullptr;
    uint32_t inhibitManager = 0;
    // 0 until a seat is announced. The first one wins: with seats named 7 and then 9 this stays 7,
    // and inhibitors act on that seat alone.
    uint32_t seat = 0;
    bool sessionLock = false;

    static void Global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t) {
        auto* scan = static_cast<RegistryScan*>(data);
        if (std::strcmp(interface, zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name) == 0)
            scan->inhibitManager = name;
        else if (std::strcmp(interface, wl_seat_interface.name) == 0 && scan->seat == 0)
            scan->seat = name;
        else if (std::strcmp(interface, "ext_session_lock_manager_v1") == 0)
            scan->sessionLock = true;
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kListener{&Global, &GlobalRemove};

    // False off Wayland.
    bool Read() {
        if (!IsWayland()) return false;
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        display = native != nullptr ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
        if (display == nullptr) return false;
        queue = wl_display_create_queue(display);
        auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        // The registry is created through the wrapper so that it belongs to the private queue from
        // birth; moving it there afterwards would leave a gap in which its events could land on
        // Qt's queue.
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
        registry = wl_display_get_registry(wrapped);
        wl_proxy_wrapper_destroy(wrapped);
        wl_registry_add_listener(registry, &kListener, this);
        // Blocks until the compositor has answered, by which time the globals it announced have
        // passed through Global; a negative result is a connection error.
        return wl_display_roundtrip_queue(display, queue) >= 0;
    }

    // Works after a Read that failed at any step, since null members are skipped. The registry
    // goes before the queue it is attached to.
    void Release() {
        if (registry != nullptr) wl_registry_destroy(registry);
        if (queue != nullptr) wl_event_queue_destroy(queue);
        registry = nullptr;
        queue = nullptr;
    }
};

CompositorOffers AskCompositor() {
    RegistryScan scan;
    CompositorOffers offers;
    if (scan.Read()) offers = {scan.inhibitManager != 0 && scan.seat != 0, scan.sessionLock};
    scan.Release();
    return offers;
}

std::unique_ptr<ShortcutsInhibitor> ShortcutsInhibitor::Create() {
    RegistryScan scan;
    if (!scan.Read() || scan.inhibitManager == 0 || scan.seat == 0) {
        scan.Release();
        return nullptr;
    }
    // The constructor is private, out of reach of std::make_unique. From here the inhibitor owns
    // the queue and the registry, so scan must not be released.
    std::unique_ptr<ShortcutsInhibitor> inhibitor(new ShortcutsInhibitor(scan.display, scan.queue, scan.registry));
    inhibitor->manager_ = static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(
        wl_registry_bind(scan.registry, scan.inhibitManager, &zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1));
    inhibitor->seat_ = static_cast<wl_seat*>(wl_registry_bind(scan.registry, scan.seat, &wl_seat_interface, 1));
    // The windows already on the screen, then each one that shows.
    for (QWindow* window : QGuiApplication::allWindows()) inhibitor->Follow(window);
    qApp->installEventFilter(inhibitor.get());
    return inhibitor;
}

ShortcutsInhibitor::ShortcutsInhibitor(wl_display* display, wl_event_queue* queue, wl_registry* registry)
    : display_(display), queue_(queue), registry_(registry) {}

ShortcutsInhibitor::~ShortcutsInhibitor() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
    for (const Inhibited& held : std::as_const(inhibitors_)) zwp_keyboard_shortcuts_inhibitor_v1_destroy(held.inhibitor);
    inhibitors_.clear();
    if (manager_ != nullptr) zwp_keyboard_shortcuts_inhibit_manager_v1_destroy(manager_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    wl_registry_destroy(registry_);
    wl_display_flush(display_);
    // The objects made from the registry are attached to this queue, so it goes last, after the
    // flush has sent their destroy requests.
    wl_event_queue_destroy(queue_);
}

bool ShortcutsInhibitor::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the application and sees the events of all kinds of objects; this test
    // makes the cast to QWindow valid.
    if (watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        switch (event->type()) {
        case QEvent::Expose:
            Follow(window);
            break;
        case QEvent::Hide:
            Drop(window);
            break;
        case QEvent::PlatformSurface:
            // The surface still exists at this moment, so its inhibitor can go before it does.
            if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
                Drop(window);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ShortcutsInhibitor::Follow(QWindow* window) {
    // Only a toplevel surface gets the keyboard (a dialog drawn inside a window is a subsurface).
    if (!window->isVisible() || window->handle() == nullptr || window->parent() != nullptr) return;
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window));
    if (surface == nullptr) return;
    const auto held = inhibitors_.constFind(window);
    // Expose can come many times for one window: an unchanged surface keeps its inhibitor, and a
    // new surface gets a new one below.
    if (held != inhibitors_.cend() && held->surface == surface) return;
    // One inhibitor per surface and seat: a second one is a protocol error.
    Drop(window);
    zwp_keyboard_shortcuts_inhibitor_v1* inhibitor =
        zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(manager_, surface, seat_);
    inhibitors_.insert(window, Inhibited{surface, inhibitor});
    wl_display_flush(display_);
}

void ShortcutsInhibitor::Drop(QWindow* window) {
    const auto held = inhibitors_.find(window);
    // Follow calls this for new windows too, and Hide can come for a window that was never
    // followed, so a missing entry is normal.
    if (held == inhibitors_.end()) return;
    zwp_keyboard_shortcuts_inhibitor_v1_destroy(held->inhibitor);
    inhibitors_.erase(held);
    wl_display_flush(display_);
}

}  // namespace cl
