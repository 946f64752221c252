#pragma once
// The start of a password-protected saver run on X11: the screen locker (cinelume-lock, in the
// program directory) becomes this process before anything else happens, so that the cover and
// the grabs are in place before any playlist is read or clip opened. The locker then starts
// cinelume-saver again for the video and the password prompt (platform/lock_child.h).

#include <QString>

namespace cl {

// For a protected saver run, becomes the locker, handing it holdFd (the launcher's
// previous-instance descriptor, -1 for none); returns only when it did not: -1 when the run is
// not protected (the caller goes on as usual), 1 when the locker could not be started (said on
// standard error; nothing was shown).
int BecomeLockerIfProtected(const QString& moduleDir, const QString& programDir, int holdFd);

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
