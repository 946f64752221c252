#pragma once
// A lost X connection (the X server died, the session ended) ends the process at once with a
// plain exit status, without running exit handlers, an abort or a core dump.
//
// Qt 6.4's xcb plugin reports a broken connection with the warning "The X11 connection broke
// ..." and then calls exit(1) (older and newer releases have used qFatal, an abort); Xlib,
// used by the GLX integration and by libmpv's video output, calls exit() from whichever thread
// noticed. exit() runs static destructors while libmpv's threads still use them. Both are
// caught here and end the process with _exit(): nothing is left to restore on a display that
// is gone, and the settings files are only ever replaced whole.

#include <QString>
#include <QtGlobal>

namespace cl {

// The exit status of a run whose X connection was lost.
inline constexpr int kXConnectionLostStatus = 1;

// Installs the Qt message handler (chained to the one before) and the Xlib I/O error
// handler. Idempotent; call it once the application object exists.
void InstallXConnectionGuard();

// True for the message with which Qt's xcb plugin gives up on a broken connection, whatever
// its level.
bool IsXConnectionLostMessage(QtMsgType type, const QString& message);

}  // namespace cl
