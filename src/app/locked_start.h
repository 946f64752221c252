#pragma once
// The start of a password-protected saver run: the screen locker (cinelume-lock, beside the
// module) becomes this process before anything else happens, so that the cover and the grabs
// are in place before any playlist is read or clip opened. The locker then starts this module
// again for the video and the password prompt (platform/lock_child.h).

#include <QString>

namespace cl {

// For a protected saver run, takes the previous-instance indication and becomes the locker;
// returns only when it did not: -1 when the run is not protected (the caller goes on as
// usual), 0 when another saver run goes on (this one quits silently), 1 when the locker
// could not be started (said on standard error; nothing was shown).
int BecomeLockerIfProtected(const QString& moduleDir, const QString& modulePath, char** argv);

}  // namespace cl
