// A stand-in program for the tests of how a run ends and where its module directory is.
//   process_probe module-dir         prints QCoreApplication::applicationDirPath()
//   process_probe screens            prints each screen as "name x y w h dpr ldpi", primary first
//   process_probe window [no-guard]  shows a window, prints "ready", runs until it is ended;
//                                    prints "exit handlers ran" if exit() ends it
#include "platform/x_connection_guard.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

extern "C" void PrintAtExit() {
    std::printf("exit handlers ran\n");
    std::fflush(stdout);
}

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "module-dir") == 0) {
        QCoreApplication app(argc, argv);
        std::printf("%s\n", qPrintable(QCoreApplication::applicationDirPath()));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "screens") == 0) {
        QApplication app(argc, argv);
        QList<QScreen*> screens = QGuiApplication::screens();
        screens.removeOne(QGuiApplication::primaryScreen());
        screens.prepend(QGuiApplication::primaryScreen());
        for (const QScreen* screen : screens) {
            const QRect g = screen->geometry();
            std::printf("%s %d %d %d %d %g %g\n", qPrintable(screen->name()), g.x(), g.y(), g.width(),
                        g.height(), screen->devicePixelRatio(), screen->logicalDotsPerInch());
        }
        return 0;
    }
    const bool guard = !(argc >= 3 && std::strcmp(argv[2], "no-guard") == 0);
    const rlimit noCore{};  // an unguarded run is expected to abort: leave no core file
    setrlimit(RLIMIT_CORE, &noCore);
    std::atexit(PrintAtExit);
    QApplication app(argc, argv);
    if (guard) cl::InstallXConnectionGuard();
    QWidget window;
    window.resize(200, 100);
    window.show();
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
