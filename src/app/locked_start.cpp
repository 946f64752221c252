#include "app/locked_start.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "locker/protocol.h"
#include "platform/instance_guard.h"
#include "platform/wayland_shortcuts.h"
#include "store/display.h"
#include "store/settings.h"

namespace cl {

int BecomeLockerIfProtected(const QString& moduleDir, const QString& modulePath) {
    const Settings settings(moduleDir);
    if (settings.ReadProtectSetting() != 1) return -1;
    // Held by the locker for the whole run (the descriptor outlives the exec): a second saver
    // quits, the setup window waits.
    static InstanceGuard guard(moduleDir, RunKind::Saver);
    if (!guard.Acquire()) return 0;
    const QByteArray holdFd = QByteArray::number(guard.KeepAcrossExec());
    // The locker reads what else it needs (the verifier, the display mode, the group) itself.
    const QByteArray lockerPath = QFile::encodeName(QFileInfo(modulePath).absolutePath() + QLatin1Char('/') +
                                                    QLatin1String(protocol::kLockProgram));
    const QByteArray module = QFile::encodeName(moduleDir);
    const std::vector<const char*> args = {lockerPath.constData(), protocol::kModuleDirOption, module.constData(),
                                           protocol::kHoldFdOption, holdFd.constData(), nullptr};
    ::execv(lockerPath.constData(), const_cast<char* const*>(args.data()));
    std::fprintf(stderr, "cinelume: cannot lock the screen: %s: %s\n", lockerPath.constData(), std::strerror(errno));
    return 1;
}

void SayWhatThePasswordIsOnWayland(const QString& moduleDir) {
    if (Settings(moduleDir).ReadProtectSetting() != 1) return;
    std::fprintf(stderr, "cinelume: %s\n", kWaylandPasswordNotice);
    if (AskCompositor().sessionLock) {
        // A compositor that offers the session-lock protocol could keep the session locked past
        // a crash of this program: the clips and the password prompt would be drawn on the lock
        // surfaces it gives for every output. This program draws on none yet, so the run keeps
        // the gate in the process like any other Wayland run.
        std::fprintf(stderr, "cinelume: %s\n", kSessionLockUnusedNotice);
    }
    std::fflush(stderr);
}

}  // namespace cl
