#include "platform/session_platform.h"

#include <QGuiApplication>

#include "platform/host_window.h"

namespace cl {
namespace {

SessionPlatform chosen = SessionPlatform::X11;

// "wayland", "wayland-egl", or a list of platforms to try that starts with one of them.
bool NamesWayland(const QByteArray& platform) { return platform.trimmed().startsWith("wayland"); }

}  // namespace

SessionPlatform ChooseSessionPlatform(const SessionEnvironment& environment) {
    if (environment.hostWindow || environment.lockChild) return SessionPlatform::X11;
    if (environment.waylandDisplay.trimmed().isEmpty()) return SessionPlatform::X11;
    if (!environment.qpaPlatform.trimmed().isEmpty() && !NamesWayland(environment.qpaPlatform))
        return SessionPlatform::X11;
    return SessionPlatform::Wayland;
}

SessionPlatform ApplySessionPlatform(bool lockChild) {
    const SessionEnvironment environment{qgetenv("WAYLAND_DISPLAY"), qgetenv("QT_QPA_PLATFORM"),
                                         qEnvironmentVariableIsSet(kHostWindowVariable), lockChild};
    chosen = ChooseSessionPlatform(environment);
    // Left to itself Qt takes wayland whenever WAYLAND_DISPLAY is set; an X11 run in a Wayland
    // session (a host's X window, the locker's child) must stay on Xwayland.
    if (environment.qpaPlatform.trimmed().isEmpty() && !environment.waylandDisplay.trimmed().isEmpty())
        qputenv("QT_QPA_PLATFORM", chosen == SessionPlatform::Wayland ? "wayland" : "xcb");
    return chosen;
}

bool IsWayland() {
    if (qGuiApp != nullptr) return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return chosen == SessionPlatform::Wayland;
}

}  // namespace cl
