#pragma once
// What a Wayland compositor offers a protected run, and the keyboard-shortcuts inhibitor.
//
// No Wayland client can grab the keyboard: the compositor's own bindings (switching
// workspaces, starting a terminal) stay live over any window. A compositor that offers
// zwp_keyboard_shortcuts_inhibit_manager_v1 holds them back while a surface that asked for it
// has the keyboard focus. The inhibitor here asks for every toplevel window of the program that
// shows while it lives (the player window, the covers of the other outputs, the device's
// full-screen window, a dialog), and lets go when it is destroyed.
//
// The Wayland objects live on an event queue of their own on Qt's connection, so that asking
// the compositor never runs Qt's events.

#include <QHash>
#include <QObject>
#include <memory>

class QWindow;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_seat;
struct wl_surface;
struct zwp_keyboard_shortcuts_inhibit_manager_v1;
struct zwp_keyboard_shortcuts_inhibitor_v1;

namespace cl {

// The globals of Qt's Wayland connection that matter to a protected run; all false off Wayland.
struct CompositorOffers {
    bool shortcutsInhibit = false;  // zwp_keyboard_shortcuts_inhibit_manager_v1
    bool sessionLock = false;       // ext_session_lock_manager_v1
};
CompositorOffers AskCompositor();

class ShortcutsInhibitor : public QObject {
    Q_OBJECT
public:
    // Nothing when this run is not on Wayland, or the compositor has no inhibitor.
    static std::unique_ptr<ShortcutsInhibitor> Create();
    ~ShortcutsInhibitor() override;
    ShortcutsInhibitor(const ShortcutsInhibitor&) = delete;
    ShortcutsInhibitor& operator=(const ShortcutsInhibitor&) = delete;

    // The windows that hold an inhibitor now.
    int InhibitedWindows() const { return static_cast<int>(inhibitors_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Inhibited {
        wl_surface* surface = nullptr;
        zwp_keyboard_shortcuts_inhibitor_v1* inhibitor = nullptr;
    };

    ShortcutsInhibitor(wl_display* display, wl_event_queue* queue, wl_registry* registry);
    void Follow(QWindow* window);
    void Drop(QWindow* window);

    wl_display* display_;
    wl_event_queue* queue_;
    wl_registry* registry_;
    zwp_keyboard_shortcuts_inhibit_manager_v1* manager_ = nullptr;
    wl_seat* seat_ = nullptr;
    QHash<QWindow*, Inhibited> inhibitors_;

    friend struct RegistryScan;
};

}  // namespace cl
