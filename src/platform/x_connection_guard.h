#pragma once
// A lost X connection (the X server died, the session ended) ends the process at once with a
// plain exit status instead of an abort and a core dump.
//
// Qt's xcb plugin reports a broken connection with qFatal, which aborts; Xlib (used by the
// GLX integration and by libmpv's video output) calls exit() from whichever thread noticed,
// which runs static destructors under the feet of the other threads. Both are caught here and
// end the process with _exit(): nothing is left to restore on a display that is gone, and the
// settings files are only ever replaced whole.

#include <QString>
#include <QtGlobal>

namespace cl {

// The exit status of a run whose X connection was lost.
inline constexpr int kXConnectionLostStatus = 1;

// Installs the Qt message handler (chained to the one before) and the Xlib I/O error
// handler. Idempotent; call it once the application object exists.
void InstallXConnectionGuard();

// True for the message with which Qt's xcb plugin gives up on a broken connection.
bool IsXConnectionLostMessage(QtMsgType type, const QString& message);

}  // namespace cl
