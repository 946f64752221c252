// frmEnterPass, frmError and the gate's prompt with real widgets under Xvfb and a real
// "cl.ini" in a temporary module directory.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "any_text.h"
#include "password/enter_pass_prompt.h"
#include "password/frm_enter_pass.h"
#include "password/frm_error.h"
#include "password/system_modal.h"
#include "store/display.h"
#include "store/password_verifier.h"
#include "store/settings.h"
#include "support/child_process.h"
#include "support/fake_cursor_display.h"
#include "support/modal_dialogs.h"
#include "support/temp_module_dir.h"
#include "support/wait.h"
#include "support/window_design.h"
#include "support/x_client.h"

namespace cl {
namespace {

using test::Designed;
using test::FakeCursorDisplay;
using test::TempModuleDir;
using test::WaitUntil;

// The two points differ so that a test can tell whether a dialog took the cursor's position again
// on closing: the baseline then reads 300,400, otherwise it is still 10,20.
const QPoint kOldBaseline(10, 20);
const QPoint kCursorNow(300, 400);

// Gives each test a module directory, settings and shared state of its own. The dialog is opened
// without exec(), so a test can drive it step by step and still read its fields and result after
// it has closed.
class EnterPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        shared.cursorBaseline = kOldBaseline;
        cursor.position = kCursorNow;
    }

    void StorePword(const QByteArray& value) {
        // Writes the whole file anew, so no other setting survives. Open() does not call this: the
        // dialog gets the stored value as an argument, and a test needs the file just when it
        // checks what is written back.
        dir.WriteBytes("cl.ini", "[PASSWORD]\nPword=" + value + "\n");
    }

    // Opens frmEnterPass (not modally) against stored and waits until it is exposed.
    FrmEnterPass& Open(const QByteArray& stored) {
        // The new dialog is built before the previous one is deleted by the assignment, so tests
        // may call Open() repeatedly in a loop.
        dialog = std::make_unique<FrmEnterPass>(settings, shared, cursor, stored);
        dialog->show();
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(WaitUntil([this] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); }));
        return *dialog;
    }

    QLineEdit* Field() { return dialog->findChild<QLineEdit*>("txtPassword"); }
    QPushButton* Button(const char* name) { return dialog->findChild<QPushButton*>(name); }
    QTimer* Timer() { return dialog->findChild<QTimer*>("Timer1"); }
    // Closing hides the dialog without deleting it; the unique_ptr keeps it until the next Open()
    // or the end of the test.
    bool Closed() { return !dialog->isVisible(); }

    TempModuleDir dir;
    // Built from dir, so it has to be declared after it.
    Settings settings{dir.Path()};
    SharedState shared;
    FakeCursorDisplay cursor{-1};
    // Declared last and therefore destroyed first, while the settings, shared state and cursor it
    // was constructed with still exist.
    std::unique_ptr<FrmEnterPass> dialog;
};

TEST_F(EnterPassTest, OpensAsTheDesignSays) {
    FrmEnterPass& d = Open("");
    test::ExpectAsDesigned(&d, {
        {"frmEnterPass", Designed::Window, "Cinelume", {0, 0, 4275, 2265}},
        {"imgIcon", Designed::Picture, {}, {120, 120, 480, 480}},
        {"Label1", Designed::Label,
         "The screen saver you are using is password protected. You must type in the screen saver password to "
         "turn off the screen saver.",
         {720, 120, 3252, 972}},
        {"Label2", Designed::Label, "Password:", {720, 1320, 1056, 192}},
        {"txtPassword", Designed::PasswordField, "", {1860, 1260, 2055, 285}},
        {"cmdOK", Designed::DefaultButton, "OK", {720, 1740, 1095, 375}},
        {"cmdCancel", Designed::Button, "Cancel", {2820, 1740, 1095, 375}},
        {"Timer1", Designed::RunningTimer, {}, {}, 30000},
    });
    // The dialog has to stay above the other windows and offers no close button, so the ways out
    // for a user are its two buttons, the keys and the time-out.
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
    test::ExpectFocusChain(&d, {"txtPassword", "cmdOK", "cmdCancel"});
    test::ExpectCentredOnScreen(&d);
    // The first activation puts the focus into the field.
    EXPECT_TRUE(WaitUntil([this] { return Field()->hasFocus(); }));
}

// A password still stored in clear text is replaced by a verifier once it has been typed
// correctly. Three spellings are used: "Secret" is stored, "sECRET" is typed, and "SECRET" is
// checked against the new verifier, so case is ignored before and after the change.
TEST_F(EnterPassTest, RightPasswordInOtherCaseIsCorrectAndTheClearFormIsReplaced) {
    StorePword("Secret");
    Open("Secret");
    QTest::keyClicks(Field(), "sECRET");
    QTest::keyClick(Field(), Qt::Key_Return);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(dialog->Result(), PasswordResult::Correct);
    EXPECT_EQ(shared.cursorBaseline, kCursorNow);
    // Read back through the settings and not from the dialog, which shows that the new form
    // reached cl.ini.
    const QByteArray stored = settings.ReadPasswordSetting();
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$")) << stored.constData();
    EXPECT_TRUE(CheckPassword("SECRET", stored));
    // The typed text does not stay in the field.
    EXPECT_EQ(Field()->text(), "");
}

// Runs OK over both stored forms and over no password at all. Besides the result, each case checks
// that cl.ini stays byte for byte the same: a verifier is not renewed, a wrong entry does not
// convert the clear form, and an empty password is not turned into a verifier.
TEST_F(EnterPassTest, OkDecidesByTheTypedTextTakenWhole) {
    const QByteArray verifier = MakePasswordVerifier("secret");
    struct Case {
        const char* name;
        QByteArray stored;
        QString typed;
        PasswordResult result;
    } const cases[] = {
        {"verifier, upper case", verifier, "SECRET", PasswordResult::Correct},
        {"verifier, wrong", verifier, "secrets", PasswordResult::Wrong},
        {"verifier, trailing blank", verifier, "secret ", PasswordResult::Wrong},
        {"verifier, nothing typed", verifier, "", PasswordResult::Wrong},
        {"clear form, trailing blank", "secret", "secret ", PasswordResult::Wrong},
        {"no password, nothing typed", "", "", PasswordResult::Correct},
        {"no password, something typed", "", "a", PasswordResult::Wrong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorePword(c.stored);
        // Taken after StorePword, so the comparison at the end covers what the dialog does and not
        // the setup.
        const QByteArray before = dir.ReadBytes("cl.ini");
        // The previous round left the baseline at the cursor's position; without this reset the
        // check below would pass even if OK did not touch it.
        shared.cursorBaseline = kOldBaseline;
        Open(c.stored);
        QTest::keyClicks(Field(), c.typed);
        Button("cmdOK")->click();
        ASSERT_TRUE(Closed());
        EXPECT_EQ(dialog->Result(), c.result);
        // OK retakes the baseline for a wrong password just as for a right one.
        EXPECT_EQ(shared.cursorBaseline, kCursorNow);
        EXPECT_EQ(dir.ReadBytes("cl.ini"), before);
    }
}

TEST_F(EnterPassTest, CancelAndEscapeGiveCancelledAndRetakeTheBaseline) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        shared.cursorBaseline = kOldBaseline;
        Open(MakePasswordVerifier("secret"));
        // The right password is typed on purpose: the result must still be Cancelled, so leaving
        // this way does not judge the text.
        QTest::keyClicks(Field(), "secret");
        if (escape) QTest::keyClick(Field(), Qt::Key_Escape);
        else Button("cmdCancel")->click();
        ASSERT_TRUE(Closed());
        EXPECT_EQ(dialog->Result(), PasswordResult::Cancelled);
        EXPECT_EQ(shared.cursorBaseline, kCursorNow);
        // A timer left running could fire on a dialog that has already been answered.
        EXPECT_FALSE(Timer()->isActive());
    }
}

// Counterpart of the test above: when nobody pressed a button or key, the result is the same but
// the baseline keeps its old value of 10,20.
TEST_F(EnterPassTest, TimeOutAndOtherClosesGiveCancelledWithoutANewBaseline) {
    Open("secret");
    Timer()->start(20);  // the 30-second time-out, shortened
    ASSERT_TRUE(WaitUntil([this] { return Closed(); }));
    EXPECT_EQ(dialog->Result(), PasswordResult::Cancelled);
    EXPECT_EQ(shared.cursorBaseline, kOldBaseline);

    Open("secret");
    // close() takes effect at once, so no waiting is needed, unlike for the timer.
    dialog->close();  // as the window manager closes it
    ASSERT_TRUE(Closed());
    EXPECT_EQ(dialog->Result(), PasswordResult::Cancelled);
    EXPECT_EQ(shared.cursorBaseline, kOldBaseline);
    EXPECT_FALSE(Timer()->isActive());
}

TEST_F(EnterPassTest, EveryCharacterKeyRestartsTheThirtySeconds) {
    Open("secret");
    // start(500) also changes the timer's interval. Finding 30000 afterwards therefore proves that
    // the key started it again with the full time, and the limit of 29000 leaves a second for a
    // slow machine.
    Timer()->start(500);
    QTest::keyClick(Field(), Qt::Key_A);
    EXPECT_EQ(Timer()->interval(), 30000);
    EXPECT_GT(Timer()->remainingTime(), 29000);
    // A key that is refused still counts as typed.
    QTest::keyClicks(Field(), QString(19, QLatin1Char('b')));
    // The field now holds one "a" and nineteen "b", which is its limit of 20. The next key adds
    // nothing to the text but must restart the time all the same.
    Timer()->start(500);
    QTest::keyClick(Field(), Qt::Key_C);
    EXPECT_EQ(Field()->text().size(), 20);
    EXPECT_GT(Timer()->remainingTime(), 29000);
    // Keys without a character (Shift) are no typing.
    Timer()->start(500);
    // If Shift restarted the timer, close to 30000 ms would remain; untouched, it has at most 500.
    QTest::keyClick(Field(), Qt::Key_Shift);
    EXPECT_LT(Timer()->remainingTime(), 1000);
}

TEST_F(EnterPassTest, FieldTakesTwentyCharactersOfPasswordTextOnly) {
    Open("");
    // Of the 26 letters the first 20 stay, up to "t"; the rest are dropped and do not push out
    // earlier ones.
    QTest::keyClicks(Field(), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(Field()->text(), "abcdefghijklmnopqrst");
    Field()->clear();
    // A character that has no Windows-1252 byte cannot be part of a password.
    test::TypeAnyText(Field(), QString::fromUtf8("a\xce\xa9" "b"));
    // Each character arrives as its own key event and is judged alone, so the refused one in the
    // middle does not take its neighbours with it.
    EXPECT_EQ(Field()->text(), "ab");
}

// The player window is disabled while a dialog is asked for, and a dialog with that parent must
// still accept typing and Return.
TEST_F(EnterPassTest, OpensUsableOverADisabledParent) {
    QWidget player;
    player.resize(200, 100);
    player.show();
    player.setEnabled(false);
    dialog = std::make_unique<FrmEnterPass>(settings, shared, cursor, QByteArray("x"), &player);
    dialog->show();
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_TRUE(Field()->isEnabled());
    QTest::keyClicks(Field(), "x");
    QTest::keyClick(Field(), Qt::Key_Return);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(dialog->Result(), PasswordResult::Correct);
    // The player is a local variable and the dialog's parent, so it would delete the dialog at the
    // end of the test, and the fixture's unique_ptr would then delete it a second time. Resetting
    // first avoids that.
    dialog.reset();
}

// The dialogs take no grab of their own: on X11 the locker holds the grabs for the prompt that
// shows them, and no Wayland client can grab.
TEST_F(EnterPassTest, TakesNoGrabOfItsOwn) {
    // A second connection to the display. The server grants it a grab just when no other client
    // holds one, so success here shows that the dialog holds none.
    test::XClient other;
    ASSERT_TRUE(other.Ok());
    FrmEnterPass& d = Open("");
    ASSERT_TRUE(WaitUntil([&d] { return d.windowHandle() && d.windowHandle()->isExposed(); }));
    test::RunEventsFor(200);  // a grab taken once the window shows is in place by now
    EXPECT_TRUE(other.TryGrabKeyboard());
    EXPECT_TRUE(other.TryGrabPointer());
    // While this client holds the keyboard, real keys would go to it and to no other window.
    other.Ungrab();
    // Keys still reach the field.
    QTest::keyClicks(Field(), "ab");
    EXPECT_EQ(Field()->text(), "ab");
    Button("cmdCancel")->click();
    ASSERT_TRUE(Closed());
}

// Runs xdotool (X test events, as a user's keyboard and mouse send them).
bool XDoTool(const QStringList& arguments) { return test::RunTool(QStringLiteral("xdotool"), arguments).exitCode == 0; }

// QTest hands its events straight to Qt. Here they pass through the X server, so the window's
// focus, its stacking and the disabled parent take part as they do for a user.
TEST_F(EnterPassTest, RealKeysAndClicksReachTheDialogOverADisabledPlayer) {
    QWidget player;
    player.setGeometry(0, 0, 400, 300);
    player.show();
    ASSERT_TRUE(WaitUntil([&player] { return player.windowHandle() && player.windowHandle()->isExposed(); }));
    // Disabled after it is on the screen, so the dialog opens over a window that is already
    // visible.
    player.setEnabled(false);

    StorePword("secret");
    dialog = std::make_unique<FrmEnterPass>(settings, shared, cursor, QByteArray("secret"), &player);
    dialog->show();
    ASSERT_TRUE(WaitUntil([this] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); }));
    // X sends keys to the focused window; typed any earlier, the first letters could go elsewhere.
    ASSERT_TRUE(WaitUntil([this] { return Field()->hasFocus(); }));
    ASSERT_TRUE(XDoTool({"type", "--delay", "20", "SeCrEt"}));
    // xdotool returns before Qt has handled its keys. Waiting for all six letters makes sure the
    // text is complete before Return is sent.
    ASSERT_TRUE(WaitUntil([this] { return Field()->text().size() == 6; }));
    ASSERT_TRUE(XDoTool({"key", "Return"}));
    ASSERT_TRUE(WaitUntil([this] { return Closed(); }));
    EXPECT_EQ(dialog->Result(), PasswordResult::Correct);

    dialog = std::make_unique<FrmEnterPass>(settings, shared, cursor, QByteArray("secret"), &player);
    dialog->show();
    ASSERT_TRUE(WaitUntil([this] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); }));
    // xdotool moves the pointer in screen coordinates, so the button's centre is converted from
    // its own.
    const QPoint target = Button("cmdCancel")->mapToGlobal(Button("cmdCancel")->rect().center());
    ASSERT_TRUE(XDoTool({"mousemove", QString::number(target.x()), QString::number(target.y()),
                         "click", "1"}));
    ASSERT_TRUE(WaitUntil([this] { return Closed(); }));
    EXPECT_EQ(dialog->Result(), PasswordResult::Cancelled);
    // The player goes out of scope here, so its child has to be deleted before it.
    dialog.reset();
}

// The same baseline check for the notice, which needs neither settings nor a stored password. Each
// test starts with the notice already exposed.
class ErrorNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        shared.cursorBaseline = kOldBaseline;
        cursor.position = kCursorNow;
        notice = std::make_unique<FrmError>(shared, cursor);
        notice->show();
        ASSERT_TRUE(WaitUntil([this] { return notice->windowHandle() && notice->windowHandle()->isExposed(); }));
    }
    QPushButton* Ok() { return notice->findChild<QPushButton*>("cmdOK"); }

    SharedState shared;
    FakeCursorDisplay cursor{-1};
    std::unique_ptr<FrmError> notice;
};

TEST_F(ErrorNoticeTest, OpensAsTheDesignSays) {
    test::ExpectAsDesigned(notice.get(), {
        {"frmError", Designed::Window, "Cinelume", {0, 0, 4770, 2265}},
        {"Image1", Designed::Picture, {}, {180, 240, 480, 480}},
        {"Label1", Designed::Label, "Incorrect Password", {840, 300, 3015, 255}},
        {"Label2", Designed::Label, "Check your screen saver password and try again.", {840, 780, 3555, 495}},
        {"cmdOK", Designed::DefaultButton, "OK", {1470, 1575, 1215, 435}},
        {"Timer1", Designed::RunningTimer, {}, {}, 30000},
    });
    EXPECT_TRUE(notice->windowFlags() & Qt::WindowStaysOnTopHint);
}

// One notice serves all three rounds: it is hidden on closing, not deleted, and shown again. Key 0
// stands for a click on the button.
TEST_F(ErrorNoticeTest, OkEnterAndEscapeCloseItAndRetakeTheBaseline) {
    for (int key : {0, int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        SCOPED_TRACE(key);
        // Needed in each round, as closing the notice in the round before has moved the baseline.
        shared.cursorBaseline = kOldBaseline;
        notice->show();
        if (key == 0) Ok()->click();
        else QTest::keyClick(notice.get(), Qt::Key(key));
        ASSERT_FALSE(notice->isVisible());
        EXPECT_EQ(shared.cursorBaseline, kCursorNow);
        EXPECT_FALSE(notice->findChild<QTimer*>("Timer1")->isActive());
    }
}

TEST_F(ErrorNoticeTest, TimeOutClosesItWithoutANewBaseline) {
    // Replaces the 30 seconds by 20 ms; the notice must then close without any input and leave the
    // baseline alone.
    notice->findChild<QTimer*>("Timer1")->start(20);
    ASSERT_TRUE(WaitUntil([this] { return !notice->isVisible(); }));
    EXPECT_EQ(shared.cursorBaseline, kOldBaseline);
}

// Adds the prompt that opens the dialogs itself and blocks until they close. Members of the
// derived class are destroyed before those of the base, and prompt before player, so whatever the
// prompt was given outlives it.
class PromptTest : public EnterPassTest {
protected:
    QWidget player;
    EnterPassPrompt prompt{settings, shared, cursor, &player};
};

// The answer has to be registered before AskPassword, because that call does not return until the
// dialog is closed. The answer then runs inside it, which makes it the place to try a second
// request.
TEST_F(PromptTest, AsksModallyAndRefusesASecondRequestWhileOpen) {
    const QByteArray verifier = MakePasswordVerifier("secret");
    std::optional<PasswordResult> nested;
    // Starts as true, so the false expected below can just come from the refused call.
    bool nestedNotice = true;
    test::AnswerNextModal("frmEnterPass", [&](QWidget* d) {
        // A refused question yields no result at all, which differs from Cancelled: no dialog was
        // shown for it. The open dialog is not disturbed and can still be answered.
        nested = prompt.AskPassword(verifier);
        nestedNotice = prompt.ShowIncorrectPassword();
        auto* field = d->findChild<QLineEdit*>("txtPassword");
        QTest::keyClicks(field, "Secret");
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(prompt.AskPassword(verifier), PasswordResult::Correct);
    EXPECT_EQ(nested, std::nullopt);
    EXPECT_FALSE(nestedNotice);
    // The prompt must be free again after the answer, or the next two requests would be refused as
    // well.
    EXPECT_FALSE(prompt.DialogOpen());
    EXPECT_EQ(shared.cursorBaseline, kCursorNow);

    test::AnswerNextModal("frmEnterPass", [](QWidget* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("txtPassword"), "wrong");
        d->findChild<QPushButton*>("cmdOK")->click();
    });
    EXPECT_EQ(prompt.AskPassword(verifier), PasswordResult::Wrong);

    test::AnswerNextModal("frmEnterPass", [](QWidget* d) {
        // Shortens the time-out of the dialog that is open now. The prompt must pass on Cancelled
        // and leave the baseline at the value set before the call.
        d->findChild<QTimer*>("Timer1")->start(10);
    });
    shared.cursorBaseline = kOldBaseline;
    EXPECT_EQ(prompt.AskPassword(verifier), PasswordResult::Cancelled);
    EXPECT_EQ(shared.cursorBaseline, kOldBaseline);
    // Each request gets a dialog of its own, deleted after it closed.
    EXPECT_TRUE(player.findChildren<FrmEnterPass*>().isEmpty());
}

TEST_F(PromptTest, ShowsTheNoticeModally) {
    // Starts with a value, so that the empty one afterwards shows that the nested question was
    // refused while the notice was open.
    std::optional<PasswordResult> nested = PasswordResult::Correct;
    test::AnswerNextModal("frmError", [&](QWidget* d) {
        nested = prompt.AskPassword("");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_TRUE(prompt.ShowIncorrectPassword());
    EXPECT_EQ(nested, std::nullopt);
    EXPECT_EQ(shared.cursorBaseline, kCursorNow);
    EXPECT_TRUE(player.findChildren<FrmError*>().isEmpty());
}

// Runs answer once on the dialog of that name, once it shows inside host.
void AnswerInside(QWidget& host, const QString& name, std::function<void(QWidget*)> answer) {
    // A dialog drawn inside the host is an ordinary child and not modal, so it is searched for by
    // name among the host's children. As a child of the host, the timer ends with it if the dialog
    // never shows.
    auto* poll = new QTimer(&host);
    QObject::connect(poll, &QTimer::timeout, poll, [&host, name, answer = std::move(answer), poll] {
        auto* dialog = host.findChild<QWidget*>(name);
        // Not there yet: the timer keeps running and looks again 10 ms later.
        if (dialog == nullptr || !dialog->isVisible()) return;
        // Deleted later and not at once, because the function running here belongs to this timer's
        // connection. It is stopped before the answer runs, so events handled during the answer
        // cannot start it a second time.
        poll->deleteLater();
        poll->stop();
        answer(dialog);
    });
    poll->start(10);
}

// Keys as the host's window gets them from the display.
void TypeInto(QWindow* window, const QString& text) {
    // The keys go to the window and not to a field, so Qt has to pass them on to the widget with
    // the focus. The text has to be plain ASCII, since each character is sent as a single byte.
    for (const QChar character : text) QTest::keyClick(window, character.toLatin1());
    QTest::keyClick(window, Qt::Key_Return);
}

// Covers the mode in which a dialog is no window of its own but a child of the player's. Keys are
// sent to the player's window alone, so a right or wrong result proves that they reached the field
// inside the dialog.
TEST_F(PromptTest, DrawnInsideAWindowTheDialogsTakeTheKeysItGets) {
    QPalette black = player.palette();
    black.setColor(QPalette::Window, Qt::black);
    // Children take over their parent's palette, so without colours of its own the dialog would
    // turn black too. The check below relies on this.
    player.setPalette(black);
    player.resize(800, 600);
    player.show();
    ASSERT_TRUE(WaitUntil([&] { return player.windowHandle() && player.windowHandle()->isExposed(); }));
    // Qt gives the keyboard focus to widgets of the active window, so the keys sent later depend
    // on this.
    QApplication::setActiveWindow(&player);
    // Called with each dialog the prompt is about to open, the notice included, which is why one
    // call serves all three requests below.
    prompt.SetBeforeOpen([this](QDialog& dialog) { ShowInsideWindow(dialog, &player); });
    const QByteArray verifier = MakePasswordVerifier("secret");

    bool inside = false;
    AnswerInside(player, "frmEnterPass", [&](QWidget* d) {
        // Centres are whole numbers: for the 800x600 player it is 399,299, and a dialog with an
        // odd size may be off by a pixel each way, hence the tolerance of 2.
        inside = d->parentWidget() == &player && !d->isWindow() &&
                 (d->geometry().center() - player.rect().center()).manhattanLength() <= 2 &&
                 d->palette().color(QPalette::Window) != Qt::black && QGuiApplication::modalWindow() == nullptr;
        TypeInto(player.windowHandle(), "wrong");
    });
    EXPECT_EQ(prompt.AskPassword(verifier), PasswordResult::Wrong);
    EXPECT_TRUE(inside) << "not a centred, non-modal child of the window, in a dialog's colours";

    bool noticeInside = false;
    AnswerInside(player, "frmError", [&](QWidget* d) {
        noticeInside = d->parentWidget() == &player && QGuiApplication::modalWindow() == nullptr;
        // Return goes to the player's window here too, so the notice must hold the focus to be
        // closed by it.
        QTest::keyClick(player.windowHandle(), Qt::Key_Return);
    });
    EXPECT_TRUE(prompt.ShowIncorrectPassword());
    EXPECT_TRUE(noticeInside);

    // Asked again after a wrong entry and a notice, with a capital letter against a verifier made
    // from "secret"; the result must be Correct.
    AnswerInside(player, "frmEnterPass", [&](QWidget*) { TypeInto(player.windowHandle(), "Secret"); });
    EXPECT_EQ(prompt.AskPassword(verifier), PasswordResult::Correct);
    // The three dialogs were children of the player, so a leftover one would be found here.
    EXPECT_TRUE(player.findChildren<QDialog*>().isEmpty());
}

}  // namespace
}  // namespace cl
