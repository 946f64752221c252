// A protected saver run of the real program under attack, under openbox in Xvfb: the locker,
// its video child (libmpv) and its password prompt child (the Qt dialogs), killed, grabbed
// around and started in the ways that used to leave the desktop open.

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/x_tools.h"
#include "locker/x_attacker.h"
#include "support/x_client.h"
#include "store/ini_profile.h"
#include "store/password_verifier.h"
#include "support/test_clips.h"
#include "support/wait.h"

namespace cl::test {
namespace {

class LockedRun : public ::testing::Test {
protected:
    LockedRun() { MovePointer(40, 40); }
    ~LockedRun() override {
        for (const QByteArray role : {"video", "prompt", "message"})
            for (qint64 pid : Children(role)) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    QList<qint64> Children(const QByteArray& role) { return LockChildrenOf(run_, role); }
    void StartRun() {
        saver.Start();
        run_ = saver.Pid();
    }

    void WriteProtectedGroup(const QStringList& clips) {
        saver.WriteGroup(clips, "Window",
                         "[PROTECT]\nPW=1\n[PASSWORD]\nPword=" + MakePasswordVerifier(QStringLiteral("secret")) + "\n");
    }
    QString Clip() {
        return MakeClip({.name = "locked_blue.avi", .width = 320, .height = 240, .seconds = 1.0, .color = "blue"});
    }
    // The cover is up, whole and on top, and no other client can take the keyboard.
    bool Locked() {
        if (!attacker.CoverWholeAndOnTop()) return false;
        XClient other;
        const bool free = other.TryGrabKeyboard();
        other.Ungrab();
        return !free;
    }
    bool PromptShown() { return !VisibleWindowsNamed(QStringLiteral("^Cinelume$")).isEmpty(); }
    void AskAndType(const QString& password) {
        ASSERT_TRUE(WaitUntil(
            [&] {
                PressKey(QStringLiteral("shift"));
                return PromptShown();
            },
            8000))
            << saver.Log();
        ToolOutput(QStringLiteral("xdotool"), {"type", "--delay", "20", password});
        PressKey(QStringLiteral("Return"));
    }
    void ExpectTheRightPasswordEndsTheRun() {
        AskAndType(QStringLiteral("secret"));
        ASSERT_TRUE(saver.WaitForExit(10000)) << "the right password did not end the lock";
        EXPECT_FALSE(saver.Crashed());
        EXPECT_EQ(saver.ExitCode(), 0) << saver.Log();
        // Once the locker has gone its children are the init process's: look for them by
        // the run's module directory instead.
        EXPECT_TRUE(WaitUntil([&] { return ModuleProcesses().isEmpty(); })) << "a child of the lock outlived it";
    }

    // Processes running the module of this test's directory.
    QList<qint64> ModuleProcesses() {
        QList<qint64> found;
        const QStringList programs = {QFileInfo(saver.dir.FilePath(QStringLiteral("cinelume"))).canonicalFilePath(),
                                      QFileInfo(saver.dir.FilePath(QStringLiteral("cinelume-lock"))).canonicalFilePath()};
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && programs.contains(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath()))
                found << pid;
        }
        return found;
    }

    // The locker started as the launcher starts it, holding a lock file on descriptor 9.
    void StartLocker() {
        const QString lockFile = saver.dir.FilePath(QStringLiteral("held.lock"));
        QFile(lockFile).open(QIODevice::WriteOnly);
        ASSERT_TRUE(locker_.Start(QStringLiteral("/bin/sh"),
                                  {QStringLiteral("-c"), QStringLiteral("exec 9<\"$0\" && exec \"$@\""), lockFile,
                                   saver.dir.FilePath(QStringLiteral("cinelume-lock")), QStringLiteral("--module-dir"),
                                   saver.dir.Path(), QStringLiteral("--hold-fd"), QStringLiteral("9")},
                                  {}, saver.dir.Path()));
        run_ = locker_.Pid();
    }

    XAttacker attacker;
    ModuleProcess saver;
    ChildProcess locker_;
    qint64 run_ = 0;
};

TEST_F(LockedRun, KilledOrCrashedChildrenNeverEndTheLock) {
    const struct {
        const char* role;
        int signal;
        bool whileTyping;
    } cases[] = {
        {"video", SIGKILL, false}, {"video", SIGSEGV, false}, {"video", SIGABRT, false},
        {"prompt", SIGKILL, true}, {"prompt", SIGSEGV, true}, {"prompt", SIGSTOP, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " signal " + std::to_string(c.signal));
        WriteProtectedGroup({Clip(), Clip()});
        StartRun();
        ASSERT_TRUE(WaitUntil([&] { return Locked(); }, 10000)) << saver.Log();
        ASSERT_TRUE(WaitForScreenCentre(QColor(0, 0, 255))) << "the video plays in the locker's window";
        if (QByteArray(c.role) == "prompt") {
            PressKey(QStringLiteral("shift"));
            ASSERT_TRUE(WaitUntil([&] { return PromptShown(); }));
            if (c.whileTyping) ToolOutput(QStringLiteral("xdotool"), {"type", "--delay", "20", "sec"});
        } else {
            // At a random moment of the clip changes.
            RunEventsFor(QRandomGenerator::global()->bounded(100, 1500));
        }
        const QList<qint64> victims = Children(c.role);
        ASSERT_FALSE(victims.isEmpty()) << "no " << c.role << " process";
        for (qint64 pid : victims) ::kill(static_cast<pid_t>(pid), c.signal);
        RunEventsFor(300);  // a lock that wrongly ends with its child has done so by now
        ASSERT_TRUE(saver.Running()) << saver.Log();
        EXPECT_TRUE(WaitUntil([&] { return Locked(); })) << "the cover or the grab went with the child";
        if (c.signal == SIGSTOP) {
            // A hung prompt keeps the lock too; its own end comes from the locker's watchdog.
            for (qint64 pid : victims) ::kill(static_cast<pid_t>(pid), SIGKILL);
            EXPECT_TRUE(WaitUntil([&] { return !PromptShown(); }));
        }
        ExpectTheRightPasswordEndsTheRun();
    }
}

TEST_F(LockedRun, APlaylistGoneBeforeTheStartLocksFirstAndTellsAfterThePassword) {
    WriteProtectedGroup({Clip()});
    QFile::remove(saver.dir.FilePath(QStringLiteral("default.dat")));  // the stick was pulled
    StartRun();
    ASSERT_TRUE(WaitUntil([&] { return Locked(); }, 10000)) << saver.Log();
    RunEventsFor(500);  // a stop message shown over an open desktop would be up by now
    EXPECT_TRUE(VisibleWindowsNamed(QStringLiteral("^Cinelume Screen Saver$")).isEmpty());
    EXPECT_TRUE(Locked());
    AskAndType(QStringLiteral("secret"));
    QStringList boxes;
    ASSERT_TRUE(WaitUntil([&] { return !(boxes = VisibleWindowsNamed(QStringLiteral("^Cinelume Screen Saver$"))).isEmpty(); }))
        << "the stop message after the password: " << saver.Log();
    EXPECT_FALSE(attacker.CoverWholeAndOnTop()) << "the lock has ended before the message";
    ToolOutput(QStringLiteral("xdotool"), {"windowfocus", "--sync", boxes.first()});
    PressKey(QStringLiteral("Return"));
    ASSERT_TRUE(saver.WaitForExit(10000));
    EXPECT_EQ(saver.ExitCode(), 0) << saver.Log();
}

TEST_F(LockedRun, AChildThatRewritesThePasswordChangesNothingOfTheLock) {
    WriteProtectedGroup({Clip(), Clip()});
    StartRun();
    ASSERT_TRUE(WaitUntil([&] { return Locked(); }, 10000)) << saver.Log();
    ASSERT_TRUE(WaitForScreenCentre(QColor(0, 0, 255))) << "the video plays in the locker's window";
    // What a taken-over video child can do as the same user: a verifier of its own in cl.ini,
    // before the first prompt and again while one is up.
    const QString settingsFile = saver.dir.FilePath(QStringLiteral("cl.ini"));
    ASSERT_TRUE(WritePrivateProfileString("PASSWORD", "Pword", MakePasswordVerifier(QStringLiteral("evil")), settingsFile));
    ASSERT_TRUE(WaitUntil(
        [&] {
            PressKey(QStringLiteral("shift"));
            return PromptShown();
        },
        8000));
    ASSERT_TRUE(WritePrivateProfileString("PASSWORD", "Pword", "", settingsFile));  // or none at all
    ToolOutput(QStringLiteral("xdotool"), {"type", "--delay", "20", "evil"});
    PressKey(QStringLiteral("Return"));
    RunEventsFor(500);  // an unlock by the child's password has happened by now
    ASSERT_TRUE(saver.Running()) << "the child's own password unlocked: " << saver.Log();
    EXPECT_TRUE(Locked());
    // The incorrect-password notice, answered; then the password the lock began with.
    for (int i = 0; i < 3 && WaitUntil([&] { return PromptShown(); }, 3000); ++i) {
        PressKey(QStringLiteral("Return"));
        RunEventsFor(300);
    }
    ASSERT_TRUE(saver.Running());
    RunEventsFor(2100);  // input is dropped for 2 seconds after a wrong password
    ExpectTheRightPasswordEndsTheRun();
}

TEST_F(LockedRun, APromptWaitsAheadUnseenAndKeysTypedBeforeItsDialogShowsCount) {
    WriteProtectedGroup({Clip(), Clip()});
    StartRun();
    ASSERT_TRUE(WaitUntil([&] { return Locked(); }, 10000)) << saver.Log();
    ASSERT_TRUE(WaitUntil([&] { return !Children("prompt").isEmpty(); })) << "no prompt waits ahead";
    RunEventsFor(500);  // a prompt that maps its dialog before it is asked has done so by now
    EXPECT_FALSE(PromptShown()) << "the prompt started ahead shows itself unasked";
    // The key that asks, the password and Return in one go, before the dialog can be there.
    ToolOutput(QStringLiteral("xdotool"), {"key", "shift", "type", "--delay", "5", "secret"});
    PressKey(QStringLiteral("Return"));
    ASSERT_TRUE(saver.WaitForExit(10000)) << "the keys typed ahead of the dialog were lost";
    EXPECT_EQ(saver.ExitCode(), 0) << saver.Log();
}

struct UnprotectedEnd {
    const char* name;
    QByteArray display;
    QStringList ignored;  // keys that do not end the run in this mode
    QString ends;         // the key that does
};

class UnprotectedLock : public LockedRun, public ::testing::WithParamInterface<UnprotectedEnd> {};

TEST_P(UnprotectedLock, TheFirstInputThatCountsEndsTheRunAndTheStopMessageShowsAfter) {
    const UnprotectedEnd& c = GetParam();
    saver.WriteGroup({Clip()}, c.display);
    QFile::remove(saver.dir.FilePath(QStringLiteral("default.dat")));  // a stop message waits
    StartLocker();
    ASSERT_TRUE(WaitUntil([&] { return Locked(); }, 10000)) << "the locker does not cover an unprotected run";
    RunEventsFor(500);
    EXPECT_TRUE(VisibleWindowsNamed(QStringLiteral("^Cinelume Screen Saver$")).isEmpty()) << "the message came first";
    for (const QString& key : c.ignored) {
        PressKey(key);
        RunEventsFor(300);
        ASSERT_TRUE(locker_.Running()) << key.toStdString() << " ended the run";
        EXPECT_TRUE(Locked());
    }
    EXPECT_FALSE(PromptShown()) << "an unprotected run asked for a password";
    PressKey(c.ends);
    QStringList boxes;
    ASSERT_TRUE(WaitUntil([&] { return !(boxes = VisibleWindowsNamed(QStringLiteral("^Cinelume Screen Saver$"))).isEmpty(); }))
        << "no stop message after the end";
    EXPECT_FALSE(attacker.CoverWholeAndOnTop()) << "the cover is still up under the message";
    ToolOutput(QStringLiteral("xdotool"), {"windowfocus", "--sync", boxes.first()});
    PressKey(QStringLiteral("Return"));
    ASSERT_TRUE(locker_.WaitForExit(10000));
    EXPECT_EQ(locker_.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, UnprotectedLock,
    ::testing::Values(UnprotectedEnd{"Window", "Window", {}, QStringLiteral("shift")},
                      UnprotectedEnd{"Fullscreen", "240 Line Fullscreen", {QStringLiteral("shift"), QStringLiteral("a")},
                                     QStringLiteral("Escape")}),
    [](const ::testing::TestParamInfo<UnprotectedEnd>& info) { return std::string(info.param.name); });

TEST_F(LockedRun, AKeyboardHeldByAnotherClientRefusesTheLockAndShowsNoPrompt) {
    WriteProtectedGroup({Clip()});
    XClient menu;  // a popup menu left open holds the keyboard
    ASSERT_TRUE(menu.TryGrabKeyboard());
    StartRun();
    bool promptSeen = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            promptSeen = promptSeen || PromptShown();
            return !saver.Running();
        },
        15000));
    EXPECT_EQ(saver.ExitCode(), 1);
    EXPECT_TRUE(QByteArray::fromStdString(saver.Log()).contains("cannot lock the screen")) << saver.Log();
    EXPECT_FALSE(promptSeen);
    EXPECT_TRUE(Children("video").isEmpty()) << "nothing starts without the grab";
}

TEST_F(LockedRun, OtherClientsWindowsDoNotStayAboveTheLock) {
    WriteProtectedGroup({Clip()});
    StartRun();
    ASSERT_TRUE(WaitUntil([&] { return Locked(); }, 10000)) << saver.Log();
    for (XAttacker::Kind kind : {XAttacker::Kind::OverrideRedirect, XAttacker::Kind::StaysAbove,
                                 XAttacker::Kind::FullScreen, XAttacker::Kind::Managed, XAttacker::Kind::Unmapped}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const unsigned long window = attacker.MapWindow(kind, QRect(100, 100, 300, 200), qRgb(0, 255, 0));
        EXPECT_TRUE(WaitUntil([&] { return attacker.CoverWholeAndOnTop(); })) << "a window stays above the cover";
        attacker.Destroy(window);
    }
    ExpectTheRightPasswordEndsTheRun();
}

// Requests of another client on the locker's windows, against the real program: each is undone
// at once. The whole screen then shows no pixel of the desktop (painted in a colour of its
// own), the grabs hold, the video plays in the stage (a new one, in a new process, when the
// stage was destroyed), the prompt shows on the screen and the right password ends the run.
TEST_F(LockedRun, RequestsOnTheCoverAndTheStageAreUndone) {
    constexpr QRgb kDesktop = 0xffc87800;
    const struct {
        const char* name;
        void (*attack)(XAttacker& attacker, unsigned long hideout);
        bool newStage;
    } attacks[] = {
        {"cover shaped empty", [](XAttacker& a, unsigned long) { a.ShapeEmpty(a.Cover(), XAttacker::Shape::Bounding); }, false},
        {"cover reparented", [](XAttacker& a, unsigned long hideout) { a.Reparent(a.Cover(), hideout, {}); }, false},
        {"stage moved off the screen", [](XAttacker& a, unsigned long) { a.Move(a.StageWindow(), {3000, 2000}); }, false},
        {"stage destroyed", [](XAttacker& a, unsigned long) { a.Destroy(a.StageWindow()); }, true},
    };
    const auto desktopShows = [&] {
        const QImage screen = attacker.Screen();
        for (int y = 0; y < screen.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            if (std::find(line, line + screen.width(), kDesktop) != line + screen.width()) return true;
        }
        return screen.isNull();
    };
    const auto promptOnTheScreen = [&] {
        const QStringList prompts = VisibleWindowsNamed(QStringLiteral("^Cinelume$"));
        return std::any_of(prompts.begin(), prompts.end(),
                           [&](const QString& id) { return attacker.RootRect().contains(WindowGeometry(id)); });
    };
    for (const auto& attack : attacks) {
        SCOPED_TRACE(attack.name);
        WriteProtectedGroup({Clip(), Clip()});
        StartRun();
        ASSERT_TRUE(WaitUntil([&] { return Locked(); }, 10000)) << saver.Log();
        attacker.PaintDesktop(kDesktop);
        ASSERT_TRUE(WaitForScreenCentre(QColor(0, 0, 255))) << "the video plays in the locker's window";
        const QList<qint64> video = Children("video");
        const unsigned long hideout = attacker.MapWindow(XAttacker::Kind::OverrideRedirect, QRect(200, 150, 320, 200), kDesktop);
        attack.attack(attacker, hideout);
        EXPECT_TRUE(WaitUntil([&] { return Locked() && !desktopShows(); })) << "the desktop shows, or the lock gave way";
        if (attack.newStage) {
            EXPECT_TRUE(WaitUntil([&] { return !Children("video").isEmpty() && Children("video") != video; }))
                << "no new video process";
        }
        EXPECT_TRUE(WaitForScreenCentre(QColor(0, 0, 255))) << "the video does not play in the stage";
        attacker.Destroy(hideout);
        EXPECT_TRUE(WaitUntil(
            [&] {
                PressKey(QStringLiteral("shift"));
                return promptOnTheScreen();
            },
            8000))
            << "the prompt does not show on the screen";
        EXPECT_FALSE(desktopShows()) << "the desktop shows beside the prompt";
        ExpectTheRightPasswordEndsTheRun();
    }
}

TEST_F(LockedRun, ASaverStartedWhileTheSetupWindowIsOpenLocks) {
    WriteProtectedGroup({Clip()});
    QProcess setup;  // the setup window of the same module
    setup.start(saver.dir.FilePath(QStringLiteral("cinelume")), {QStringLiteral("/c")});
    ASSERT_TRUE(WaitUntil([] { return !VisibleWindowsNamed(QStringLiteral("^Cinelume$")).isEmpty(); }, 10000))
        << "no setup window";
    StartRun();
    EXPECT_TRUE(WaitUntil([&] { return Locked(); }, 10000)) << "the saver did not lock: " << saver.Log();
    ::kill(static_cast<pid_t>(saver.Pid()), SIGTERM);
    EXPECT_TRUE(saver.WaitForExit(5000));
    EXPECT_EQ(saver.ExitCode(), 0);
    setup.kill();
    setup.waitForFinished(5000);
}

}  // namespace
}  // namespace cl::test
