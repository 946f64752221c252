// The savers and lockers that X11 users already run host the installed module: xsecurelock
// through XSECURELOCK_SAVER and XScreenSaver 6 through its programs list, each on an X server
// of the test's own and run as a user who is not root (XScreenSaver runs no display module as
// root). The clip plays inside the host's window, input goes to the host, and the host's unlock
// or deactivate ends the module with no process of it left.
#include "dist/saver_support.h"
#include "dist/x_server.h"
#include "support/child_process.h"
#include "support/test_clips.h"
#include "support/wait.h"
#include "support/x_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace cl::test {
namespace {

bool Installed(const char* program) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// The processes whose executable is the module at this path.
QList<pid_t> ModuleProcesses(const QString& module) {
    QList<pid_t> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == module) pids << pid;
    }
    return pids;
}

// The window a host gave the process to play in (its XSCREENSAVER_WINDOW); empty when none.
QString HostWindowOf(pid_t pid) {
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly)) return {};
    const QByteArray key("XSCREENSAVER_WINDOW=");
    for (const QByteArray& entry : environ.readAll().split('\0'))
        if (entry.startsWith(key)) return QString::fromLatin1(entry.mid(key.size()));
    return {};
}

// The module's window is a child of the host's window, and the clip shows centred in it at its
// own size (window mode), on black.
bool ClipShowsInside(const QProcessEnvironment& environment, const QString& host) {
    const ToolRun tree =
        RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-children"), QStringLiteral("-id"), host}, environment);
    if (tree.exitCode != 0 || !tree.output.contains("(\"cinelume\" \"cinelume\")")) return false;
    const QRect area = WindowGeometry(host, environment);
    const QImage shot = Screenshot(QStringLiteral("root"), environment);
    return !shot.isNull() && !area.isEmpty() && Near(shot.pixel(area.center()), Qt::red, 40) &&
           Near(shot.pixel(area.topLeft() + QPoint(5, 5)), Qt::black, 40);
}

// xsecurelock's prompt: white text in the middle of the screen, where the red clip and black
// were before.
bool PromptShows(const QImage& shot) {
    for (int y = shot.height() / 3; y < 2 * shot.height() / 3; ++y)
        for (int x = shot.width() / 4; x < 3 * shot.width() / 4; ++x)
            if (Near(shot.pixel(x, y), Qt::white, 60)) return true;
    return false;
}

void WriteFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    ASSERT_TRUE(file.setPermissions(permissions));
}

const QFile::Permissions kReadable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions kRunnable = kReadable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// An authentication protocol module for xsecurelock (PAM would want a real password): it asks
// for a password and accepts "open" alone.
const char kAuthproto[] = R"(#!/bin/sh
printf 'P 9\nPassword:\n'
read -r kind length && read -r word && [ "$kind" = p ] && [ "$word" = open ] && exit 0
printf 'e 14\nWrong password\n'
exit 1
)";

class HostLockersTest : public ::testing::Test {
protected:
    void SetUp() override {
        saver_.PrepareGroup({MakeClip({QStringLiteral("hosted_lock.avi"), 320, 240, 10.0, 25, QStringLiteral("red")})});
        saver_.HandTo(user_);
        // The program the launcher becomes for a host's window.
        module_ = QFileInfo(saver_.FilePath(QStringLiteral("cinelume-saver"))).canonicalFilePath();
        ASSERT_TRUE(home_.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(home_.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir(home_.path()).mkdir(QStringLiteral("run")));
        ASSERT_EQ(::chmod(QFile::encodeName(home_.filePath(QStringLiteral("run"))).constData(), 0700), 0);
        GiveTo(home_.path(), user_);
    }

    void TearDown() override {
        // What a failed check left: the host, then any module process it left behind.
        if (host_.state() != QProcess::NotRunning) {
            host_.terminate();
            if (!host_.waitForFinished(5000)) host_.kill();
            host_.waitForFinished();
        }
        for (const pid_t pid : ModuleProcesses(module_)) ::kill(pid, SIGKILL);
    }

    // The host's environment: the test's server, the user's home and runtime directory, and
    // nothing of the test runner's own lock settings.
    QProcessEnvironment HostEnvironment() const {
        QProcessEnvironment environment = server_.Environment();
        for (const QString& name : environment.keys())
            if (name.startsWith(QLatin1String("XSECURELOCK_")) || name == QLatin1String("XSCREENSAVER_WINDOW"))
                environment.remove(name);
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("USER"), user_.name);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("run")));
        return environment;
    }

    void StartHost(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
        host_.setProcessEnvironment(environment);
        host_.setWorkingDirectory(home_.path());
        host_.setProcessChannelMode(QProcess::MergedChannels);
        RunAs(host_, user_);
        host_.start(program, arguments);
        ASSERT_TRUE(host_.waitForStarted());
    }

    // What the host and its children (the module among them) wrote so far.
    std::string HostOutput() {
        output_ += host_.readAll();
        return output_.toStdString();
    }

    // Waits until the host runs the module in a window of its own; that window's id.
    QString WaitForModuleWindow() {
        QString window;
        WaitUntil([&] {
            const QList<pid_t> pids = ModuleProcesses(module_);
            if (!pids.isEmpty()) window = HostWindowOf(pids.first());
            return !window.isEmpty() || host_.state() != QProcess::Running;
        }, 20000);
        return window;
    }

    // Once the host has ended its saver: no module process is left, and the module did not end
    // on an X error (Xlib's default handler prints this and exits from inside the process).
    void ExpectModuleEndedCleanly() {
        EXPECT_TRUE(WaitUntil([&] { return ModuleProcesses(module_).isEmpty(); }, 15000)) << "a module process is left";
        EXPECT_EQ(HostOutput().find("X Error of failed request"), std::string::npos) << HostOutput();
    }

    const TestUser user_ = UnprivilegedUser();
    InstalledSaver saver_;
    // xsecurelock with this module as its saver and a prompt that takes the password "open";
    // no blanking, which would end the saver.
    QProcessEnvironment XsecurelockEnvironment() {
        const QString authproto = home_.filePath(QStringLiteral("authproto_open"));
        WriteFile(authproto, kAuthproto, kRunnable);
        QProcessEnvironment environment = HostEnvironment();
        environment.insert(QStringLiteral("XSECURELOCK_SAVER"), saver_.Program());
        environment.insert(QStringLiteral("XSECURELOCK_AUTHPROTO"), authproto);
        environment.insert(QStringLiteral("XSECURELOCK_BLANK_TIMEOUT"), QStringLiteral("-1"));
        return environment;
    }

    QString module_;
    QTemporaryDir home_{QDir::tempPath() + QStringLiteral("/cl-home-XXXXXX")};
    XServer server_;
    QProcess host_;
    QByteArray output_;
};

TEST_F(HostLockersTest, XsecurelockPlaysTheGroupInItsLockAndEndsItAtUnlock) {
    if (!Installed("xsecurelock")) GTEST_SKIP() << "xsecurelock is not installed (scripts/install-deps.sh --test)";
    QProcessEnvironment environment = XsecurelockEnvironment();
    StartHost(QStringLiteral("xsecurelock"), {}, environment);

    const QProcessEnvironment tools = server_.Environment();
    const QString window = WaitForModuleWindow();
    ASSERT_FALSE(window.isEmpty()) << "xsecurelock ran no module: " << HostOutput();
    ASSERT_TRUE(WaitUntil([&] { return ClipShowsInside(tools, window); }, 20000))
        << "no clip inside window " << window.toStdString() << ": " << HostOutput();
    EXPECT_FALSE(PromptShows(Screenshot(QStringLiteral("root"), tools)));

    // A key goes to the lock: its prompt shows, and the saver plays on behind it.
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")}, tools);
    EXPECT_TRUE(WaitUntil([&] { return PromptShows(Screenshot(QStringLiteral("root"), tools)); }, 15000))
        << "no prompt: " << HostOutput();
    EXPECT_FALSE(ModuleProcesses(module_).isEmpty()) << "input ended the module";

    // The password unlocks: xsecurelock ends its saver, then itself.
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("open")}, tools);
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}, tools);
    ASSERT_TRUE(host_.waitForFinished(20000)) << "still locked: " << HostOutput();
    EXPECT_EQ(host_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host_.exitCode(), 0) << HostOutput();
    ExpectModuleEndedCleanly();
}

TEST_F(HostLockersTest, XsecurelocksResetAsItsPromptClosesLeavesTheModulePlaying) {
    if (!Installed("xsecurelock")) GTEST_SKIP() << "xsecurelock is not installed (scripts/install-deps.sh --test)";
    QProcessEnvironment environment = XsecurelockEnvironment();
    // The prompt's end sends the saver SIGUSR1.
    environment.insert(QStringLiteral("XSECURELOCK_SAVER_RESET_ON_AUTH_CLOSE"), QStringLiteral("1"));
    StartHost(QStringLiteral("xsecurelock"), {}, environment);

    const QProcessEnvironment tools = server_.Environment();
    const QString window = WaitForModuleWindow();
    ASSERT_FALSE(window.isEmpty()) << "xsecurelock ran no module: " << HostOutput();
    ASSERT_TRUE(WaitUntil([&] { return ClipShowsInside(tools, window); }, 20000)) << HostOutput();
    const QList<pid_t> before = ModuleProcesses(module_);
    ASSERT_EQ(before.size(), 1);

    // A wrong password ends the prompt.
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")}, tools);
    ASSERT_TRUE(WaitUntil([&] { return PromptShows(Screenshot(QStringLiteral("root"), tools)); }, 15000)) << HostOutput();
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("nope")}, tools);
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}, tools);
    ASSERT_TRUE(WaitUntil([&] { return !PromptShows(Screenshot(QStringLiteral("root"), tools)); }, 20000)) << HostOutput();

    // The same module plays on: the reset did not end it, so xsecurelock started none anew.
    EXPECT_FALSE(WaitUntil([&] { return ModuleProcesses(module_) != before; }, 2000)) << HostOutput();
    EXPECT_TRUE(WaitUntil([&] { return ClipShowsInside(tools, window); }, 10000)) << HostOutput();
    EXPECT_EQ(HostOutput().find("saver child failed"), std::string::npos) << HostOutput();
    EXPECT_TRUE(host_.state() == QProcess::Running) << "still locked";
}

TEST_F(HostLockersTest, XScreenSaverPlaysTheGroupAsItsDisplayModuleAndEndsItAtDeactivate) {
    if (!Installed("xscreensaver") || !Installed("xscreensaver-command"))
        GTEST_SKIP() << "xscreensaver is not installed (scripts/install-deps.sh --test)";
    // Settings as xscreensaver-settings writes them, with the README's programs line: one saver,
    // no lock, nothing that fades or splashes over the screenshots.
    const QString settings = QStringLiteral(
        "mode:\tone\nselected:\t0\nlock:\tFalse\nfade:\tFalse\nunfade:\tFalse\nsplash:\tFalse\n"
        "timeout:\t0:30:00\nprograms:\t\\\n  %1 --root  \\n\\\n\n").arg(saver_.Program());
    WriteFile(home_.filePath(QStringLiteral(".xscreensaver")), settings.toLocal8Bit(), kReadable);
    GiveTo(home_.path(), user_);
    StartHost(QStringLiteral("xscreensaver"), {QStringLiteral("-no-splash")}, HostEnvironment());

    // The daemon takes commands once it is set up; until then the command finds none running.
    const QProcessEnvironment tools = server_.Environment();
    auto command = [&](const char* argument) {
        return RunTool(QStringLiteral("xscreensaver-command"), {QString::fromLatin1(argument)}, tools).exitCode == 0;
    };
    ASSERT_TRUE(WaitUntil([&] { return command("-activate") || host_.state() != QProcess::Running; }, 20000));
    const QString window = WaitForModuleWindow();
    ASSERT_FALSE(window.isEmpty()) << "xscreensaver ran no module: " << HostOutput();
    ASSERT_TRUE(WaitUntil([&] { return ClipShowsInside(tools, window); }, 20000))
        << "no clip inside window " << window.toStdString() << ": " << HostOutput();

    EXPECT_TRUE(command("-deactivate"));
    EXPECT_TRUE(WaitUntil([&] { return ModuleProcesses(module_).isEmpty(); }, 15000)) << HostOutput();
    EXPECT_TRUE(command("-exit"));
    ASSERT_TRUE(host_.waitForFinished(15000)) << HostOutput();
    ExpectModuleEndedCleanly();
}

}  // namespace
}  // namespace cl::test
