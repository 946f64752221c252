// The password gate of the real module with the real dialogs: X input to a protected saver
// opens the enter-password dialog, and only the right password ends the run.

#include <QWidget>
#include <QWindow>
#include <csignal>
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/test_clips.h"
#include "support/wait.h"
#include "support/x_tools.h"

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
        ASSERT_TRUE(saver.Start());
        ASSERT_TRUE(WaitForScreenCentre(kBlue)) << saver.Log();
    }
    // The dialogs are titled "Cinelume"; the saver window has no title of its own. The screen
    // locker forwards the keys to the dialog it shows, in order, from the moment it asks.
    static QStringList Dialogs() { return VisibleWindowsNamed("^Cinelume$"); }
    static bool WaitForDialogOtherThan(const QStringList& before) {
        return WaitUntil([&] {
            const QStringList shown = Dialogs();
            return !shown.isEmpty() && shown != before;
        });
    }
    static bool WaitForDialog() { return WaitForDialogOtherThan({}); }
    static bool WaitForNoDialog() {
        return WaitUntil([] { return Dialogs().isEmpty(); });
    }
    void ExpectEndsCleanly() {
        ASSERT_TRUE(saver.WaitForExit(5000)) << "the saver did not end";
        EXPECT_EQ(saver.ExitCode(), 0) << saver.Log();
    }
    void ExpectSaverBack() {
        ASSERT_TRUE(WaitForNoDialog());
        RunEventsFor(300);  // a saver that wrongly ends with its dialog does so at once
        EXPECT_TRUE(saver.Running()) << saver.Log();
        EXPECT_TRUE(WaitForScreenCentre(kBlue)) << "the clip plays on";
    }

    ModuleProcess saver;
};

// The screen lock checks the value it read when it began and writes no settings: an old clear
// password stays as it is until the password is set again in the setup window.
TEST_F(SaverPasswordTest, RightPasswordInOtherCaseEndsTheRun) {
    StartProtected();
    PressKey("space");
    ASSERT_TRUE(WaitForDialog()) << saver.Log();
    EXPECT_TRUE(saver.Running());
    TypeText("SeCrEt");
    PressKey("Return");
    ExpectEndsCleanly();
    EXPECT_TRUE(saver.dir.ReadBytes("cl.ini").contains("Pword=secret\n")) << "the lock wrote the settings";
}

TEST_F(SaverPasswordTest, WrongPasswordShowsTheNoticeAndTheSaverComesBack) {
    StartProtected();
    MovePointer(70, 60);
    ASSERT_TRUE(WaitForDialog());
    const QStringList enterPass = Dialogs();
    TypeText("secret ");  // a trailing blank makes it wrong
    PressKey("Return");
    // The incorrect-password notice replaces the dialog.
    ASSERT_TRUE(WaitForDialogOtherThan(enterPass));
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

// The locker covers and grabs every X11 run; without a password the first input ends it.
TEST_F(SaverPasswordTest, UnprotectedSaverHoldsTheKeyboardAndTheFirstKeyEndsIt) {
    StartProtected("0");
    EXPECT_FALSE(KeyboardIsFree());
    PressKey("space");
    ExpectEndsCleanly();
    EXPECT_TRUE(Dialogs().isEmpty());
}

TEST_F(SaverPasswordTest, TermSignalWhileTheDialogIsOpenEndsTheRunCleanly) {
    StartProtected();
    PressKey("space");
    ASSERT_TRUE(WaitForDialog());
    ASSERT_TRUE(saver.Signal(SIGTERM));
    ExpectEndsCleanly();
}

TEST_F(SaverPasswordTest, ProtectionFlagTwoAsksForNoPassword) {
    StartProtected("2");
    PressKey("space");
    ExpectEndsCleanly();
}

}  // namespace
}  // namespace cl::test
