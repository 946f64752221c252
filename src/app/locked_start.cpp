#include "app/locked_start.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "platform/wayland_shortcuts.h"
#include "store/display.h"
#include "store/settings.h"

namespace cl {

int BecomeLockerIfProtected(const QString& moduleDir, const QString& programDir, int holdFd) {
    const Settings settings(moduleDir);
    if (settings.ReadProtectSetting() != 1) return -1;
    // In the 240-line look only a click, Escape or space asks for the password.
    const bool motionEnds = settings.ReadDefaultVideo() != kDisplayFullscreen;

    const QByteArray lockerPath = QFile::encodeName(programDir + QStringLiteral("/cinelume-lock"));
    const QByteArray saverPath = QFile::encodeName(programDir + QStringLiteral("/cinelume-saver"));
    const QByteArray module = QFile::encodeName(moduleDir);
    const QByteArray hold = QByteArray::number(holdFd);
    std::vector<const char*> args = {lockerPath.constData(), motionEnds ? "--motion-ends" : "--no-motion-ends"};
    // Held by the locker for the whole run: a second saver quits, the setup window waits.
    if (holdFd >= 0) {
        args.push_back("--hold-fd");
        args.push_back(hold.constData());
    }
    for (const char* arg : {"--", saverPath.constData(), "--plan", "video", "--module-dir", module.constData()})
        args.push_back(arg);
    args.push_back(nullptr);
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
