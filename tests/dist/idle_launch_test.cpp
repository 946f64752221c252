// xss-lock starts the installed saver when the X screen saver turns on, and the saver plays
// the clips of its module directory, found through the PREFIX/bin symlink.
#include "dist/saver_support.h"
#include "dist/x_server.h"
#include "support/test_clips.h"
#include "support/wait.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace cl::test {
namespace {

// A private bus with the logind stand-in on it, for xss-lock's system bus.
class FakeSystemBus {
public:
    FakeSystemBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted()) return;
        WaitUntil([&] {
            address_ += QString::fromLatin1(daemon_.readAllStandardOutput());
            return address_.endsWith(QLatin1Char('\n'));
        }, 10000);
        address_ = address_.trimmed();
        logind_.start(QStringLiteral(CL_FAKE_LOGIND), {address_});
        if (!logind_.waitForStarted()) return;
        QByteArray said;
        WaitUntil([&] {
            said += logind_.readAllStandardOutput();
            return said.contains("ready") || logind_.state() != QProcess::Running;
        }, 10000);
        ready_ = said.contains("ready");
        said_ = said;
    }

    // Waits until a client has asked for its session (once for each call).
    bool WaitForSessionClient() {
        const bool asked = WaitUntil([&] {
            said_ += logind_.readAllStandardOutput();
            return said_.contains("session\n");
        }, 20000);
        said_.replace(said_.indexOf("session\n"), 8, QByteArray());
        return asked;
    }
    ~FakeSystemBus() {
        logind_.kill();
        logind_.waitForFinished();
        daemon_.kill();
        daemon_.waitForFinished();
    }

    bool Ready() const { return ready_; }
    QString Address() const { return address_; }

private:
    QProcess daemon_;
    QProcess logind_;
    QString address_;
    QByteArray said_;
    bool ready_ = false;
};

TEST(IdleLaunchTest, XssLockStartsTheSaverWhenTheScreenSaverActivates) {
    if (QStandardPaths::findExecutable(QStringLiteral("xss-lock")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "xss-lock or dbus-daemon is not installed (scripts/install-deps.sh --test)";
    FakeSystemBus systemBus;
    ASSERT_TRUE(systemBus.Ready()) << "no logind stand-in";
    InstalledSaver saver;
    saver.PrepareGroup({MakeClip({QStringLiteral("idle.avi"), 320, 240, 10.0, 25, QStringLiteral("red")})});
    XServer server({QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")});
    const QProcessEnvironment environment = server.Environment();

    // xss-lock asserts (and aborts) on a screen-saver event that comes in the moment between
    // asking logind for its session and holding the session's proxy; it tells no readiness
    // of its own. Activate only once it has asked, and start it anew if it fell into that
    // moment. Activation repeats until the saver shows: a later one while it runs does nothing.
    QProcessEnvironment launcherEnvironment = environment;
    launcherEnvironment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus.Address());
    QProcess launcher;
    launcher.setProcessEnvironment(launcherEnvironment);
    launcher.setChildProcessModifier([] {
        const rlimit noCore{};  // its abort leaves no core file in the test's directory
        ::setrlimit(RLIMIT_CORE, &noCore);
    });
    QStringList windows;
    for (int attempt = 0; attempt < 3 && windows.isEmpty(); ++attempt) {
        launcher.start(QStringLiteral("xss-lock"), {QStringLiteral("--"), saver.Program(), QStringLiteral("/s")});
        ASSERT_TRUE(launcher.waitForStarted());
        ASSERT_TRUE(systemBus.WaitForSessionClient());
        ASSERT_TRUE(WaitUntil([&] {
            RunTool(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("activate")}, environment);
            windows = VisibleWindows(environment, QStringLiteral("cinelume"));
            return !windows.isEmpty() || launcher.state() != QProcess::Running;
        }, 30000));
        launcher.waitForFinished(0);
    }
    ASSERT_EQ(launcher.state(), QProcess::Running) << launcher.readAllStandardError().toStdString();
    ASSERT_FALSE(windows.isEmpty());

    // The saver plays its group: the red clip, centred on black.
    QImage shot;
    ASSERT_TRUE(WaitUntil([&] {
        shot = Screenshot(environment);
        return Near(shot.pixel(400, 300), Qt::red);
    }, 15000));
    EXPECT_TRUE(Near(shot.pixel(10, 10), Qt::black));

    // A key ends it; xss-lock stays for the next idle time.
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")}, environment);
    EXPECT_TRUE(WaitUntil([&] { return VisibleWindows(environment, QStringLiteral("cinelume")).isEmpty(); }, 15000));
    EXPECT_EQ(launcher.state(), QProcess::Running);
    launcher.terminate();
    launcher.waitForFinished(10000);
}

}  // namespace
}  // namespace cl::test
