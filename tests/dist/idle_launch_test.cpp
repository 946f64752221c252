// xss-lock starts the installed saver when the X screen saver turns on, and the saver plays
// the clips of its module directory, found through the PREFIX/bin symlink.
#include "dist/saver_support.h"
#include "dist/x_server.h"
#include "support/child_process.h"
#include "support/test_clips.h"
#include "support/wait.h"
#include "support/x_tools.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

namespace cl::test {
namespace {

// A private bus with the logind stand-in on it, for xss-lock's system bus.
class FakeSystemBus {
public:
    FakeSystemBus() {
        if (!daemon_.Start(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}))
            return;
        daemon_.WaitForOutput("\n", 10000);
        address_ = QString::fromLatin1(daemon_.Output()).trimmed();
        if (!logind_.Start(QStringLiteral(CL_FAKE_LOGIND), {address_})) return;
        ready_ = logind_.WaitForOutput("ready", 10000);
    }
    ~FakeSystemBus() {
        logind_.Kill();
        daemon_.Kill();
    }

    // Waits until a client has asked for its session (once more for each call).
    bool WaitForSessionClient() {
        ++sessionsAsked_;
        return WaitUntil([&] { return logind_.Output().count("session\n") >= sessionsAsked_; }, 20000);
    }

    bool Ready() const { return ready_; }
    QString Address() const { return address_; }

private:
    ChildProcess daemon_;
    ChildProcess logind_;
    QString address_;
    qsizetype sessionsAsked_ = 0;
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
    auto saverWindows = [&] { return VisibleWindowsOfClass(QStringLiteral("cinelume"), environment); };

    // xss-lock asserts (and aborts) on a screen-saver event that comes in the moment between
    // asking logind for its session and holding the session's proxy; it tells no readiness
    // of its own. Activate only once it has asked, and start it anew if it fell into that
    // moment. Activation repeats until the saver shows: a later one while it runs does nothing.
    QProcessEnvironment launcherEnvironment = environment;
    launcherEnvironment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus.Address());
    ChildProcess launcher;
    launcher.LeaveNoCoreFile();  // its abort leaves no core file in the test's directory
    QStringList windows;
    for (int attempt = 0; attempt < 3 && windows.isEmpty(); ++attempt) {
        ASSERT_TRUE(launcher.Start(QStringLiteral("xss-lock"), {QStringLiteral("--"), saver.Program(), QStringLiteral("/s")},
                                   launcherEnvironment));
        ASSERT_TRUE(systemBus.WaitForSessionClient());
        ASSERT_TRUE(WaitUntil([&] {
            RunTool(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("activate")}, environment);
            windows = saverWindows();
            return !windows.isEmpty() || !launcher.Running();
        }, 30000));
        launcher.WaitForExit(0);
    }
    ASSERT_TRUE(launcher.Running()) << launcher.Log();
    ASSERT_FALSE(windows.isEmpty());

    // The saver plays its group: the red clip, centred on black.
    QImage shot;
    ASSERT_TRUE(WaitUntil([&] {
        shot = Screenshot(QStringLiteral("root"), environment);
        return Near(shot.pixel(400, 300), Qt::red, 40);
    }, 15000));
    EXPECT_TRUE(Near(shot.pixel(10, 10), Qt::black, 40)) << QColor(shot.pixel(10, 10)).name().toStdString();

    // A key ends it; xss-lock stays for the next idle time.
    PressKey(QStringLiteral("space"), environment);
    EXPECT_TRUE(WaitUntil([&] { return saverWindows().isEmpty(); }, 15000));
    EXPECT_TRUE(launcher.Running());
    launcher.End(10000);
}

}  // namespace
}  // namespace cl::test
