// cinelume: the screen-saver module. "/c" configures it; any other argument string runs the
// saver. Everything starts from the creation of the player window (Startup).
//
// Lifetimes, in the order they end: the signal watcher, then the Startup object (and with it
// every run, whose video device ends libmpv before its X windows go), then the application
// object and its X connection. A Wayland run leaves without ending the application object.

#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <clocale>
#include <cstdio>
#include <unistd.h>

#include "app/lock_roles.h"
#include "app/locked_start.h"
#include "app/run_mode.h"
#include "app/startup.h"
#include "platform/host_window.h"
#include "platform/lock_child.h"
#include "platform/module_directory.h"
#include "platform/session_platform.h"
#include "platform/signal_watcher.h"
#include "platform/x_connection_guard.h"
#include "store/settings.h"

// The module description by which the saver is listed (`strings cinelume | grep SCRNSAVE`).
extern "C" [[gnu::used]] const char cinelume_module_description[] = "SCRNSAVE : Cinelume";

namespace {

// The arguments as given, taken before QApplication removes the options it knows.
QStringList ProgramArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    const cl::RunMode mode = cl::RunModeFor(cl::ArgumentString(ProgramArguments(argc, argv)));
    const cl::LockChild child = cl::LockChildFromEnvironment();
    const QString modulePath = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const std::optional<QString> chosenDir = cl::ModuleDirectoryOfThisRun(QFileInfo(modulePath).absolutePath());
    if (!chosenDir) return 1;  // it said why on standard error
    const QString moduleDir = *chosenDir;
    const bool hosted = qEnvironmentVariableIsSet(cl::kHostWindowVariable);
    const bool wayland =
        cl::ApplySessionPlatform(child.role != cl::LockRole::None) == cl::SessionPlatform::Wayland;
    const bool saverRun = mode == cl::RunMode::Saver && child.role == cl::LockRole::None && !hosted;
    if (saverRun && !wayland) {
        // A protected saver becomes the screen locker before anything else is done.
        if (const int status = cl::BecomeLockerIfProtected(moduleDir, modulePath, argv); status >= 0) return status;
    }
    if (child.role == cl::LockRole::Prompt) cl::HardenPromptProcess();
    // libmpv's native child must not turn its sibling widgets native.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // libmpv refuses to start otherwise
    if (!wayland) cl::InstallXConnectionGuard();
    // The X locker's grabs do not hold a Wayland compositor back: there the password stays the
    // saver's own gate, and the run says what that is worth.
    if (saverRun && wayland) cl::SayWhatThePasswordIsOnWayland(moduleDir);

    if (child.role == cl::LockRole::Prompt) {
        cl::Settings settings(moduleDir);
        return cl::RunPromptRole(child, settings);
    }
    if (child.role == cl::LockRole::Message) return cl::RunMessageRole(child);

    const int status = [&] {
        cl::Startup startup(mode, moduleDir, child);
        // SIGTERM or SIGINT (an idle launcher, a logout) ends the run the way a run always ends;
        // in a host's window SIGUSR1 (xsecurelock's reset) starts the group again instead.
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
