// cinelume-saver: the Qt and libmpv program the launcher (cinelume) starts, for the plan it
// gives on the command line (app/saver_plan.h): the setup window, the saver on Wayland, the
// video of the X11 locker's stage (the locker starts it), or the clips in a host's window. It
// decides none of that again. Everything starts from the creation of the player window (Startup).
//
// Lifetimes, in the order they end: the signal watcher, then the Startup object (and with it
// every run, whose video device ends libmpv before its X windows go), then the application
// object and its X connection. A Wayland run leaves without ending the application object.

#include <QApplication>
#include <QStringList>
#include <clocale>
#include <cstdio>
#include <unistd.h>

#include "app/saver_plan.h"
#include "app/startup.h"
#include "app/wayland_gate_notice.h"
#include "platform/display_check.h"
#include "platform/lock_child.h"
#include "platform/signal_watcher.h"
#include "platform/wayland_frames.h"
#include "platform/x_connection_guard.h"

namespace {

// The arguments as given, taken before QApplication removes the options it knows.
QStringList ProgramArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<cl::SaverPlan> plan = cl::SaverPlanFor(ProgramArguments(argc, argv));
    if (!plan) {
        std::fputs(cl::kSaverUsage, stderr);
        return 2;
    }
    const bool wayland = plan->kind == cl::SaverKind::Wayland;
    // The plan's platform (a wayland one the user asked for, wayland-egl, is kept); the setup
    // window's was told by the launcher.
    if (wayland && !qgetenv("QT_QPA_PLATFORM").startsWith("wayland")) qputenv("QT_QPA_PLATFORM", "wayland");
    if (plan->kind == cl::SaverKind::Video || plan->kind == cl::SaverKind::Hosted) qputenv("QT_QPA_PLATFORM", "xcb");
    // The locker gives its video child the stage and the report pipe in the environment.
    const cl::LockChild child = plan->kind == cl::SaverKind::Video ? cl::LockChildFromEnvironment() : cl::LockChild{};
    if (plan->kind == cl::SaverKind::Video && child.role != cl::LockRole::Video) {
        std::fputs("cinelume-saver: the video plan is the locker's: its stage and report pipe are missing\n", stderr);
        return 2;
    }
    // Qt aborts when its display does not answer: say so and end with status 1 instead.
    if (const std::string problem = cl::DisplayProblem(); !problem.empty()) {
        std::fprintf(stderr, "cinelume: %s\n", problem.c_str());
        return 1;
    }
    // Before Qt shows a window: where the compositor draws the frames, Qt loads no GL driver.
    if (wayland) cl::LeaveWindowFramesToCompositor();
    // libmpv's native child must not turn its sibling widgets native.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    // The windows' instance and class name stay the program's, "cinelume" (what window-manager
    // rules and hosts see), whichever of its programs draws them.
    QCoreApplication::setApplicationName(QStringLiteral("cinelume"));
    qputenv("RESOURCE_NAME", "cinelume");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // libmpv refuses to start otherwise
    if (!wayland) cl::InstallXConnectionGuard();
    // The X locker's grabs do not hold a Wayland compositor back: there the password stays the
    // saver's own gate, and the run says what that is worth.
    if (wayland) cl::SayWhatThePasswordIsOnWayland(plan->moduleDir);

    const int status = [&] {
        cl::Startup startup(*plan, child);
        // SIGTERM or SIGINT (an idle launcher, a logout) ends the run the way a run always ends;
        // in a host's window SIGUSR1 (xsecurelock's reset) starts the group again instead.
        const bool hosted = plan->kind == cl::SaverKind::Hosted;
        cl::SignalWatcher signalWatcher(hosted ? cl::SignalWatcher::kEndAndRestart : cl::SignalWatcher::kEnd);
        QObject::connect(&signalWatcher, &cl::SignalWatcher::Received, &app, [&startup](int signalNumber) {
            if (signalNumber == SIGUSR1) {
                startup.StartAgainBySignal();
            } else {
                startup.EndBySignal();
            }
        });
        if (!startup.Run()) return startup.ExitStatus();
        const int result = QApplication::exec();
        return result != 0 ? result : startup.ExitStatus();
    }();
    if (wayland) {
        // Qt 6.4 can hang as it closes its Wayland connection (its reading thread waits for a
        // read another of its threads has prepared and never makes), with the last cover still
        // on the screen. Everything of the run has ended here; the system closes the connection.
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}
