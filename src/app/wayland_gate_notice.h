#pragma once
// What a protected saver run on Wayland, where no locker exists and the password stays the
// saver's own gate, says about that gate at its start.

#include <QString>

namespace cl {

// What a protected run on Wayland says at its start: no Wayland compositor of today lets a
// client keep the session locked (a crash or a kill of it would end the "lock").
inline constexpr char kWaylandPasswordNotice[] =
    "on Wayland the password keeps casual hands off but is not a screen lock; "
    "use the compositor's own locker (swaylock) for that";

inline constexpr char kSessionLockUnusedNotice[] =
    "this compositor offers ext-session-lock-v1, which this version does not use: "
    "the password is still the saver's own gate";

// For a protected saver run on Wayland, which keeps the password gate in this process: says on
// standard error that the password is no screen lock there, and that a session lock the
// compositor offers goes unused. Call it once the application object exists.
void SayWhatThePasswordIsOnWayland(const QString& moduleDir);

}  // namespace cl
