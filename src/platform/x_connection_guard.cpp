#include "platform/x_connection_guard.h"

#include <X11/Xlib.h>
#include <atomic>
#include <unistd.h>

namespace cl {

namespace {

QtMessageHandler previousHandler = nullptr;
std::atomic<bool> installed{false};

void HandleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (IsXConnectionLostMessage(type, message)) {
        previousHandler(QtWarningMsg, context, message);  // still tell why, then go at once
        ::_exit(kXConnectionLostStatus);
    }
    // Qt hands back its default handler when none was installed before, so this is never null.
    previousHandler(type, context, message);
}

extern "C" int HandleXIOError(Display*) {
    ::_exit(kXConnectionLostStatus);
}

}  // namespace

bool IsXConnectionLostMessage(QtMsgType type, const QString& message) {
    return (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) &&
           message.startsWith(QLatin1String("The X11 connection broke"));
}

void InstallXConnectionGuard() {
    if (installed.exchange(true)) return;
    previousHandler = qInstallMessageHandler(HandleMessage);
    XSetIOErrorHandler(HandleXIOError);
}

}  // namespace cl
