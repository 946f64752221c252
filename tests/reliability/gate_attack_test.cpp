// The password gate under attack: the real module with protection on (the screen locker with
// its video and prompt children), under a real window manager (openbox) in Xvfb. Whatever is
// tried from the keyboard, the window manager or another client, the lock keeps running,
// stays above every other window, hides the pointer again once its dialogs are gone, and ends
// only when the password is typed.
#include <QFile>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include "locker/x_attacker.h"
#include "store/password_verifier.h"
#include "support/child_process.h"
#include "support/test_clips.h"
#include "support/wait.h"
#include "support/x_client.h"
#include "support/x_tools.h"

namespace cl::test {
namespace {

const QColor kGreen(0, 200, 0);
const QRect kVictim(40, 40, 400, 300);  // another program's window, away from the centre

class VictimWindow : public QWidget {
public:
    VictimWindow() {
        setWindowTitle(QStringLiteral("victim-window"));
        setGeometry(kVictim);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kGreen); }
};

QString Clip(const char* name, const char* colour, double seconds = 1.0) {
    return MakeClip({.name = name, .width = 320, .height = 240, .seconds = seconds, .color = colour});
}

class GateAttack : public ::testing::Test {
protected:
    // openbox runs around the test executable (with-openbox.sh).
    void SetUp() override {
        ASSERT_TRUE(x.Ok());
        ASSERT_TRUE(x.WindowManagerRunning()) << "no window manager";
        MovePointer(1000, 700);
        // A window mapped while openbox is still starting can stay unmanaged: map it again.
        auto victimShown = [&] { return !VisibleWindowsNamed(QStringLiteral("^victim-window$")).isEmpty(); };
        victim.show();
        if (!WaitUntil(victimShown, 3000)) {
            victim.hide();
            victim.show();
        }
        ASSERT_TRUE(WaitUntil(victimShown));
        victimId = VisibleWindowsNamed(QStringLiteral("^victim-window$")).value(0);
    }

    // Protection on with the password "secret"; clips of a second, so they change behind the dialogs.
    void StartSaver(QStringList clips = {}, const QByteArray& display = "Window") {
        if (clips.isEmpty()) clips = {Clip("gate_blue.avi", "blue"), Clip("gate_red.avi", "red")};
        saver.WriteGroup(clips, display,
                         "[PROTECT]\nPW=1\n[PASSWORD]\nPword=" + MakePasswordVerifier(QStringLiteral("secret")) + "\n");
        ASSERT_TRUE(saver.Start());
        ASSERT_TRUE(WaitUntil([&] { return cover.Cover() != 0 && SaverCoversVictim(); }, 15000)) << saver.Log();
        ASSERT_TRUE(WaitUntil([&] { return x.PointerHidden(); })) << "the pointer shows over the saver";
    }

    // The password dialogs (the prompt child's; the other windows are the test's own).
    QStringList Dialogs() { return VisibleWindowsNamed(QStringLiteral("^Cinelume$")); }
    bool DialogShown() { return !Dialogs().isEmpty(); }
    // Presses a key and waits until the saver has answered it: a dialog opened, closed or
    // replaced by another (false when none did). The locker forwards every key to the prompt
    // in order, also while its dialog opens.
    bool PressAndWaitForAnswer(const QString& key, int timeoutMs = 5000) {
        const QStringList before = Dialogs();
        PressKey(key);
        return WaitUntil([&] { return !saver.Running() || Dialogs() != before; }, timeoutMs);
    }
    // The files the video child holds open.
    QStringList VideoFiles() {
        QStringList files;
        for (qint64 pid : LockChildrenOf(saver.Pid(), "video")) files << OpenFilesOf(pid);
        return files;
    }
    // The clip the video child holds open (it plays it), or empty.
    QString PlayingClip() {
        for (const QString& file : VideoFiles())
            if (file.endsWith(QLatin1String(".avi"))) return file;
        return {};
    }

    // The victim's part of the screen shows the saver (its black, or a full-screen clip), not
    // the victim's green.
    bool SaverCoversVictim() {
        const QImage screen = Screenshot();
        return !screen.isNull() && !Near(screen.pixel(kVictim.center()), kGreen, 40);
    }

    // Asks for the password; for 2 s after a wrong one the lock takes no input, so the key is
    // pressed again until the dialog shows.
    void OpenDialog() {
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (!DialogShown()) PressKey(QStringLiteral("shift"));
                return WaitUntil([&] { return DialogShown(); }, 500);
            },
            8000))
            << "no password dialog";
    }

    // The saver goes on as before: running, above everything, pointer hidden, no dialog.
    void ExpectGuarded(const char* after) {
        ASSERT_TRUE(saver.Running()) << "the saver ended after " << after << ": " << saver.Log();
        EXPECT_TRUE(WaitUntil([&] { return !DialogShown(); })) << "a dialog stays open after " << after;
        EXPECT_TRUE(WaitUntil([&] { return SaverCoversVictim(); })) << "another window shows after " << after;
        EXPECT_TRUE(WaitUntil([&] { return x.PointerHidden(); })) << "the pointer shows after " << after;
        RunEventsFor(300);  // a saver that wrongly ends after the attack has done so by now
        ASSERT_TRUE(saver.Running()) << "the saver ended after " << after;
    }

    // And the password still ends it: the keyboard was never taken away from it.
    void ExpectPasswordEndsTheSaver() {
        if (!DialogShown()) OpenDialog();
        ASSERT_TRUE(WaitUntil([&] { return DialogShown(); }));
        TypeText(QStringLiteral("secret"));
        PressKey(QStringLiteral("Return"));
        ASSERT_TRUE(saver.WaitForExit(10000)) << "the right password did not end the saver";
        EXPECT_FALSE(saver.Crashed());
        EXPECT_EQ(saver.ExitCode(), 0) << saver.Log();
    }

    XClient x;
    XAttacker cover;
    VictimWindow victim;
    QString victimId;
    ModuleProcess saver;
};

TEST_F(GateAttack, WindowManagerKeysNeitherEndNorUncoverTheSaver) {
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    const QStringList keys{"alt+Tab", "super+d", "alt+F4", "alt+Escape", "ctrl+alt+Right", "alt+space", "super"};
    PressKey(keys.first());
    ASSERT_TRUE(WaitUntil([&] { return DialogShown(); }));
    for (const QString& key : keys) PressKey(key);  // into the open dialog
    EXPECT_TRUE(saver.Running());
    EXPECT_TRUE(SaverCoversVictim());
    PressKey(QStringLiteral("Escape"));
    ASSERT_NO_FATAL_FAILURE(ExpectGuarded("window-manager keys into the dialog"));
    for (const QString& key : keys) {
        PressKey(key);
        WaitUntil([&] { return DialogShown(); }, 2000);
        PressKey(QStringLiteral("Escape"));
        ExpectGuarded(qPrintable(key));
    }
    ExpectPasswordEndsTheSaver();
}

TEST_F(GateAttack, ActivatingOrRaisingAnotherWindowLeavesTheSaverOnTop) {
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    auto bringUpTheVictim = [&] {
        for (const char* command : {"windowactivate", "windowraise", "windowfocus"})
            RunTool(QStringLiteral("xdotool"), {command, victimId});
        RunEventsFor(300);  // openbox has acted on the requests by now: a raised victim would show
    };
    bringUpTheVictim();
    ASSERT_NO_FATAL_FAILURE(ExpectGuarded("activating another window"));
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    bringUpTheVictim();
    EXPECT_TRUE(saver.Running());
    EXPECT_TRUE(SaverCoversVictim());
    ExpectPasswordEndsTheSaver();  // the keys still go to the dialog
}

TEST_F(GateAttack, ClosingThePasswordDialogOrTheSaverThroughTheWindowManagerBringsTheSaverBack) {
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    // The dialogs live inside the lock's window, out of the window manager's reach: a close
    // request may leave them up (they are cancelled then) or close them; the lock holds.
    auto cancelTheDialogIfStillUp = [&] {
        RunEventsFor(300);  // a dialog the request closes has gone by now
        if (DialogShown()) PressAndWaitForAnswer(QStringLiteral("Escape"));
    };
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    x.AskWindowManagerToClose(Dialogs().first().toULong());
    cancelTheDialogIfStillUp();
    ASSERT_NO_FATAL_FAILURE(ExpectGuarded("the window manager closed the dialog"));
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    x.SendDeleteWindow(Dialogs().first().toULong());
    cancelTheDialogIfStillUp();
    ASSERT_NO_FATAL_FAILURE(ExpectGuarded("WM_DELETE_WINDOW to the dialog"));

    const unsigned long saverWindow = cover.Cover();
    ASSERT_NE(saverWindow, 0u);
    // A close of the saver window asks for the password, as any input does: cancel it.
    auto cancelTheDialogIfAsked = [&] {
        if (WaitUntil([&] { return DialogShown(); }, 2000)) PressAndWaitForAnswer(QStringLiteral("Escape"));
    };
    x.AskWindowManagerToClose(saverWindow);
    cancelTheDialogIfAsked();
    ASSERT_NO_FATAL_FAILURE(ExpectGuarded("the window manager closed the saver window"));
    x.SendDeleteWindow(saverWindow);
    cancelTheDialogIfAsked();
    ASSERT_NO_FATAL_FAILURE(ExpectGuarded("WM_DELETE_WINDOW to the saver window"));
    ExpectPasswordEndsTheSaver();
}

TEST_F(GateAttack, WrongPasswordsAndKeysAfterTheNoticeBringTheSaverBack) {
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    TypeText(QStringLiteral("secreT!"));
    ASSERT_TRUE(PressAndWaitForAnswer(QStringLiteral("Return")));  // wrong: the notice
    ASSERT_TRUE(saver.Running());
    EXPECT_TRUE(DialogShown()) << "no incorrect-password notice";
    ASSERT_TRUE(PressAndWaitForAnswer(QStringLiteral("Return")));  // the notice's OK
    // Keys typed on after the notice has gone ask again and are refused again.
    TypeText(QStringLiteral("abc"));
    PressKey(QStringLiteral("Return"));
    // Whatever those keys opened (the dialog, the notice after it), Escape closes one window
    // at a time; a second without a window ends the loop.
    for (int i = 0; i < 4 && WaitUntil([&] { return DialogShown(); }, 1000); ++i)
        PressAndWaitForAnswer(QStringLiteral("Escape"));
    ASSERT_NO_FATAL_FAILURE(ExpectGuarded("wrong passwords"));
    ExpectPasswordEndsTheSaver();
}

TEST_F(GateAttack, EarlyStopsInFullScreenAskForThePasswordWhileClipsGoOnBehindTheDialog) {
    // In full screen the device stops a clip on Escape: that early stop goes through the gate,
    // and the clips of a second go on changing behind the dialog.
    ASSERT_NO_FATAL_FAILURE(StartSaver({}, "240 Line Fullscreen"));
    PressKey(QStringLiteral("Escape"));
    ASSERT_TRUE(WaitUntil([&] { return DialogShown(); })) << saver.Log();
    // Behind the dialog the saver opens the other clip, then the first again.
    QString first;
    ASSERT_TRUE(WaitUntil([&] { return !(first = PlayingClip()).isEmpty(); })) << "no clip behind the dialog";
    EXPECT_TRUE(WaitUntil([&] { return !PlayingClip().isEmpty() && PlayingClip() != first; }))
        << "the clips stopped behind the dialog";
    EXPECT_TRUE(WaitUntil([&] { return PlayingClip() == first; })) << "the clips stopped behind the dialog";
    ASSERT_TRUE(saver.Running()) << saver.Log();
    EXPECT_TRUE(DialogShown());
    EXPECT_TRUE(SaverCoversVictim());
    PressKey(QStringLiteral("Escape"));
    ASSERT_NO_FATAL_FAILURE(ExpectGuarded("cancelling over full-screen clips"));
    PressKey(QStringLiteral("space"));
    ASSERT_TRUE(WaitUntil([&] { return DialogShown(); })) << "space did not stop the full-screen clip";
    ExpectPasswordEndsTheSaver();
}

TEST_F(GateAttack, SecondSaverStartedMeanwhileQuitsAndTheFirstStaysGuarded) {
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ChildProcess second;
    ASSERT_TRUE(second.Start(saver.Module(), {QStringLiteral("/s")}));
    ASSERT_TRUE(second.WaitForExit(10000)) << "the second saver did not quit";
    EXPECT_FALSE(second.Crashed());
    EXPECT_TRUE(saver.Running());
    EXPECT_TRUE(DialogShown());
    PressKey(QStringLiteral("Escape"));
    ASSERT_NO_FATAL_FAILURE(ExpectGuarded("a second saver"));
    ASSERT_TRUE(second.Start(saver.Module(), {QStringLiteral("/c")}));
    ASSERT_TRUE(second.WaitForExit(10000)) << "a setup run beside the saver did not quit";
    ASSERT_NO_FATAL_FAILURE(ExpectGuarded("a setup run"));
    ExpectPasswordEndsTheSaver();
}

// A clip that cannot be opened in the middle of a run (the CD-ROM or the USB stick holding the
// clips taken out) must not end a protected saver: the screen stays black and locked, and the
// stop message comes after the password.
TEST_F(GateAttack, ClipsVanishingMidRunDoNotEndTheSaverWithoutThePassword) {
    QStringList clips;
    for (const char* name : {"vanish-1.avi", "vanish-2.avi"}) {
        CopyClip(Clip("gate_blue.avi", "blue"), saver.dir.FilePath(QString::fromLatin1(name)));
        clips << saver.dir.FilePath(QString::fromLatin1(name));
    }
    ASSERT_NO_FATAL_FAILURE(StartSaver(clips));
    for (const QString& clip : clips) QFile::remove(clip);
    // The clip playing ends and the next cannot be opened: the saver holds no clip, and the
    // screen shows none.
    const QPoint centre = Screenshot().rect().center();
    ASSERT_TRUE(WaitUntil([&] {
        return !VideoFiles().join(QLatin1Char('|')).contains(QLatin1String("/vanish-")) &&
               Near(Screenshot().pixel(centre), Qt::black, 40);
    }, 10000)) << "the clip plays on: " << saver.Log();
    // Keys that would answer a stop message go to the password dialog and its notice.
    for (int i = 0; i < 3; ++i) PressAndWaitForAnswer(QStringLiteral("Return"));
    ASSERT_TRUE(saver.Running()) << "the saver ended without the password: " << saver.Log();
    EXPECT_TRUE(SaverCoversVictim());
    EXPECT_TRUE(VisibleWindowsNamed(QStringLiteral("^Cinelume Screen Saver$")).isEmpty())
        << "the stop message shows before the password";

    if (!DialogShown()) OpenDialog();
    TypeText(QStringLiteral("secret"));
    PressKey(QStringLiteral("Return"));
    QStringList boxes;
    ASSERT_TRUE(WaitUntil([&] { return !(boxes = VisibleWindowsNamed(QStringLiteral("^Cinelume Screen Saver$"))).isEmpty(); }))
        << "no stop message after the password";
    RunTool(QStringLiteral("xdotool"), {"windowfocus", "--sync", boxes.first()});
    PressKey(QStringLiteral("Return"));
    ASSERT_TRUE(saver.WaitForExit(10000));
    EXPECT_EQ(saver.ExitCode(), 0) << saver.Log();
}

}  // namespace
}  // namespace cl::test
