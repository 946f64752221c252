#pragma once
// An Xvfb of a test's own, for tests that need a server set up their way (several screens,
// another DPI) or that kill the server under a running program.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace cl::test {

class XServer {
public:
    // Starts Xvfb with these extra arguments (for instance "-screen 0 800x600x24"; a first
    // screen of 1024x768x24 is added when none is given). Throws when it does not come up.
    explicit XServer(const QStringList& arguments = {});
    // Starts another X server program (for instance Xorg with a configuration of the test's
    // own) with exactly these arguments, plus -displayfd.
    XServer(const QString& program, const QStringList& arguments);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    QString Display() const { return display_; }
    // The environment of a program on this server (DISPLAY, QT_QPA_PLATFORM=xcb).
    QProcessEnvironment Environment() const;
    // Ends the server at once (SIGKILL), as a crash or a lost session would.
    void Kill();

private:
    void Start(const QString& program, const QStringList& arguments);

    pid_t pid_ = -1;
    QString display_;
};

}  // namespace cl::test
