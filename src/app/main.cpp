// cinelume: the screen-saver module. "/c" configures it; any other argument string runs the
// saver. Everything starts from the creation of the player window (Startup).

#include <QApplication>
#include <QStringList>
#include <clocale>

#include "app/run_mode.h"
#include "app/startup.h"
#include "platform/module_directory.h"
#include "platform/signal_watcher.h"
#include "platform/x_connection_guard.h"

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
    // libmpv's native child must not turn its sibling widgets native.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // libmpv refuses to start otherwise
    cl::InstallXConnectionGuard();

    const std::optional<QString> moduleDir = cl::ModuleDirectoryOfThisRun();  // says why on stderr when none
    if (!moduleDir) return 1;
    cl::Startup startup(mode, *moduleDir);
    // SIGTERM or SIGINT (an idle launcher, a logout) ends the run the way a run always ends.
    cl::SignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &cl::SignalWatcher::Received, &app, [&startup] { startup.EndBySignal(); });
    if (!startup.Run()) return 0;
    return QApplication::exec();
}
