#include "platform/session_platform.h"

#include <QGuiApplication>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/host_window.h"

namespace cl {
namespace {

SessionPlatform chosen = SessionPlatform::X11;

// "wayland", "wayland-egl", or a list of platforms to try that starts with one of them.
bool NamesWayland(const QByteArray& platform) { return platform.trimmed().startsWith("wayland"); }

// Whether a compositor listens on the socket WAYLAND_DISPLAY names (a path, or a name in
// XDG_RUNTIME_DIR, as libwayland reads it).
bool WaylandDisplayAnswers(const QByteArray& display) {
    const QByteArray name = display.trimmed();
    const QByteArray path = name.startsWith('/') ? name : qgetenv("XDG_RUNTIME_DIR") + '/' + name;
    sockaddr_un address{};
    if (name.isEmpty() || path.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return answers;
}

}  // namespace

SessionPlatform ChooseSessionPlatform(const SessionEnvironment& environment) {
    if (environment.hostWindow || environment.lockChild) return SessionPlatform::X11;
    if (environment.waylandDisplay.trimmed().isEmpty() || !environment.waylandAnswers) return SessionPlatform::X11;
    if (!environment.qpaPlatform.trimmed().isEmpty() && !NamesWayland(environment.qpaPlatform))
        return SessionPlatform::X11;
    return SessionPlatform::Wayland;
}

SessionPlatform ApplySessionPlatform(bool lockChild) {
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    const SessionEnvironment environment{display, qgetenv("QT_QPA_PLATFORM"),
                                         qEnvironmentVariableIsSet(kHostWindowVariable), lockChild,
                                         WaylandDisplayAnswers(display)};
    chosen = ChooseSessionPlatform(environment);
    // Left to itself Qt takes wayland whenever WAYLAND_DISPLAY is set; an X11 run in a Wayland
    // session (a host's X window, the locker's child) must stay on Xwayland, and a run whose
    // Wayland display does not answer on X11.
    if (environment.qpaPlatform.trimmed().isEmpty() && !environment.waylandDisplay.trimmed().isEmpty())
        qputenv("QT_QPA_PLATFORM", chosen == SessionPlatform::Wayland ? "wayland" : "xcb");
    return chosen;
}

bool IsWayland() {
    if (qGuiApp != nullptr) return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return chosen == SessionPlatform::Wayland;
}

}  // namespace cl
