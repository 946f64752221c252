#include "app/wayland_gate_notice.h"

#include <cstdio>

#include "platform/wayland_shortcuts.h"
#include "store/settings.h"

namespace cl {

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
