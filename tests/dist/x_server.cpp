/*
 * Runs an X server as a child process and learns its display number through a pipe. Start forks
 * the server with -displayfd and waits until a full line with the number has come back, so a
 * constructed object has a display that Environment can name. Kill ends and reaps the child; the
 * destructor calls it too, and pid_ tells whether there is still a child to end.
 */
#include "dist/x_server.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cl::test {

// -noreset keeps the server running when its last client leaves, so a test can start several
// programs in turn.
XServer::XServer(const QStringList& arguments) {
    QStringList args{QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                     QStringLiteral("+extension"), QStringLiteral("GLX")};
    if (!arguments.contains(QStringLiteral("-screen")))
        args << QStringLiteral("-screen") << QStringLiteral("0") << QStringLiteral("1024x768x24");
    Start(QStringLiteral("Xvfb"), args + arguments);
}

XServer::XServer(const QString& program, const QStringList& arguments) { Start(program, arguments); }

void XServer::Start(const QString& program, const QStringList& arguments) {
    int fds[2];
    // Both ends close on exec; the child lifts the flag from the write end alone, so the server
    // inherits just that one.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const QStringList args = QStringList{QStringLiteral("-displayfd"), QString::number(fds[1])} + arguments;

    std::vector<QByteArray> bytes;
    bytes.push_back(program.toLocal8Bit());
    for (const QString& arg : args) bytes.push_back(arg.toLocal8Bit());
    // argv points into bytes, which must stay unchanged until exec. Both are built before the
    // fork, so the child need not allocate memory.
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        ::fcntl(fds[1], F_SETFD, 0);  // the display number comes back through this one
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::setpgid(0, 0);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    QByteArray number;
    QDeadlineTimer deadline(20000);
    // The parent has closed its write end, so a server that exits early gives end of file and a
    // break instead of the full 20 seconds.
    while (!number.endsWith('\n') && !deadline.hasExpired()) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char c;
        if (::read(fds[0], &c, 1) != 1) break;
        number.append(c);
    }
    ::close(fds[0]);
    if (!number.endsWith('\n')) {
        // A constructor that throws gets no destructor call, so the child is ended here.
        Kill();
        throw std::runtime_error((program + " did not start").toStdString());
    }
    // The line "5\n" becomes the display ":5".
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
}

XServer::~XServer() { Kill(); }

QProcessEnvironment XServer::Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    environment.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    environment.remove(QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"));
    environment.remove(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"));
    environment.remove(QStringLiteral("QT_FONT_DPI"));
    return environment;
}

void XServer::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    // Makes a second call do nothing; the old number could by then belong to another process.
    pid_ = -1;
}

}  // namespace cl::test
