// The password gate of the real module with the real dialogs: X input to a protected saver
// opens the enter-password dialog, and only the right password ends the run.

#include <QWidget>
#include <QWindow>
#include <csignal>
#include <gtest/gtest.h>

#include "saver_harness.h"
#include "support/test_clips.h"
#include "support/wait.h"

namespace cl::test {
namespace {

const QColor kBlue(0, 0, 255);

// Whether a window of another client can take the keyboard now.
bool KeyboardIsFree() {
    QWidget probe;
    probe.setGeometry(0, 0, 20, 20);
    probe.show();
    if (!WaitUntil([&] { return probe.windowHandle() && probe.windowHandle()->isExposed(); }, 3000)) return false;
    const bool free = probe.windowHandle()->setKeyboardGrabEnabled(true);
    probe.windowHandle()->setKeyboardGrabEnabled(false);
    return free;
}

class SaverPasswordTest : public ::testing::Test {
protected:
    SaverPasswordTest() { MovePointer(60, 60); }

    void StartProtected(const QByteArray& protect = "1") {
        const QString clip =
            MakeClip({.name = "saver_blue_320x240.avi", .width = 320, .height = 240, .seconds = 2.0, .color = "blue"});
        saver.WriteGroup({clip}, "Window", "[PROTECT]\nPW=" + protect + "\n[PASSWORD]\nPword=secret\n");
        saver.Start();
        ASSERT_TRUE(saver.WaitForCentre(kBlue)) << saver.Output().toStdString();
    }
    // The dialogs are titled "Cinelume"; the saver window has no title of its own.
    bool WaitForDialog() {
        return WaitUntil([] { return !VisibleWindowsNamed("^Cinelume$").isEmpty(); });
    }
    bool WaitForNoDialog() {
        return WaitUntil([] { return VisibleWindowsNamed("^Cinelume$").isEmpty(); });
    }
    void Type(const QString& text) { RunTool("xdotool", {"type", "--delay", "20", text}); }
    void ExpectEndsCleanly() {
        ASSERT_TRUE(saver.WaitForExit(5000)) << "the saver did not end";
        EXPECT_EQ(saver.ExitCode(), 0) << saver.Output().toStdString();
    }
    void ExpectSaverBack() {
        ASSERT_TRUE(WaitForNoDialog());
        RunEventsFor(500);
        EXPECT_TRUE(saver.Running()) << saver.Output().toStdString();
        EXPECT_TRUE(saver.WaitForCentre(kBlue)) << "the clip plays on";
    }

    SaverProcess saver;
};

TEST_F(SaverPasswordTest, RightPasswordInOtherCaseEndsTheRun) {
    StartProtected();
    PressKey("space");
    ASSERT_TRUE(WaitForDialog()) << saver.Output().toStdString();
    EXPECT_TRUE(saver.Running());
    Type("SeCrEt");
    PressKey("Return");
    ExpectEndsCleanly();
    EXPECT_TRUE(saver.dir.ReadBytes("cl.ini").contains("Pword=pbkdf2-sha256$"))
        << "the clear password is replaced by a verifier";
}

TEST_F(SaverPasswordTest, WrongPasswordShowsTheNoticeAndTheSaverComesBack) {
    StartProtected();
    MovePointer(70, 60);
    ASSERT_TRUE(WaitForDialog());
    const QStringList enterPass = VisibleWindowsNamed("^Cinelume$");
    Type("secret ");  // a trailing blank makes it wrong
    PressKey("Return");
    // The incorrect-password notice replaces the dialog.
    ASSERT_TRUE(WaitUntil([&] {
        const QStringList shown = VisibleWindowsNamed("^Cinelume$");
        return !shown.isEmpty() && shown != enterPass;
    }));
    RunEventsFor(300);
    PressKey("Return");  // the notice's OK
    ExpectSaverBack();
    EXPECT_TRUE(WaitUntil([] { return !KeyboardIsFree(); }, 3000)) << "the saver takes the grab back";

    // Input asks again once the delay after a wrong password has passed.
    ASSERT_TRUE(WaitUntil(
        [] {
            PressKey("a");
            return !VisibleWindowsNamed("^Cinelume$").isEmpty();
        },
        8000));
    PressKey("Escape");
    ExpectSaverBack();
}

TEST_F(SaverPasswordTest, ProtectedSaverHoldsTheKeyboardForTheWholeRun) {
    StartProtected();
    EXPECT_TRUE(WaitUntil([] { return !KeyboardIsFree(); }, 3000));
    EXPECT_TRUE(saver.Running());
}

TEST_F(SaverPasswordTest, UnprotectedSaverLeavesTheKeyboardFree) {
    StartProtected("0");
    EXPECT_TRUE(KeyboardIsFree());
}

TEST_F(SaverPasswordTest, TermSignalWhileTheDialogIsOpenEndsTheRunCleanly) {
    StartProtected();
    PressKey("space");
    ASSERT_TRUE(WaitForDialog());
    ::kill(static_cast<pid_t>(saver.Pid()), SIGTERM);
    ExpectEndsCleanly();
}

TEST_F(SaverPasswordTest, ProtectionFlagTwoAsksForNoPassword) {
    StartProtected("2");
    PressKey("space");
    ExpectEndsCleanly();
}

}  // namespace
}  // namespace cl::test
