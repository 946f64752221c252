#pragma once
// Which display system this run draws on, decided once before the application object exists.
//
// A Wayland session (WAYLAND_DISPLAY set) runs on Qt's wayland platform: Qt 6.4 would pick it
// there by itself, and the choice is made explicit (QT_QPA_PLATFORM=wayland) so that the rest
// of the program can rely on it. Everything else runs on X11 as before: no Wayland display, a
// QT_QPA_PLATFORM naming another platform (xcb under Xwayland, offscreen), a host's X window to
// play in (XSCREENSAVER_WINDOW), or a child of the X screen locker.

#include <QByteArray>

namespace cl {

enum class SessionPlatform { X11, Wayland };

struct SessionEnvironment {
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray qpaPlatform;     // QT_QPA_PLATFORM
    bool hostWindow = false;    // XSCREENSAVER_WINDOW is set
    bool lockChild = false;     // started by the X screen locker
    // The display's socket takes a connection: a WAYLAND_DISPLAY left over from an earlier
    // session (a user manager's imported environment) must not send an X11 run, and with it a
    // protected run's locker, to a compositor that is not there.
    bool waylandAnswers = true;
};

SessionPlatform ChooseSessionPlatform(const SessionEnvironment& environment);

// Reads the environment, chooses, and on Wayland sets QT_QPA_PLATFORM; call it before the
// application object is made. lockChild: this process is a child of the X screen locker.
SessionPlatform ApplySessionPlatform(bool lockChild);

// True when this run draws on Wayland: the platform of the application object once it exists,
// else the choice ApplySessionPlatform made (X11 before it ran).
bool IsWayland();

}  // namespace cl
