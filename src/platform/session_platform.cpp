/*
 * Matches Qt's platform name by prefix, so "wayland-egl" counts too.
 */
#include "platform/session_platform.h"

#include <QGuiApplication>

namespace cl {

bool IsWayland() {
    return qGuiApp != nullptr && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace cl
