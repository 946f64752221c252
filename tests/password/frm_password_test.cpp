// frmPassword with real widgets under Xvfb, a real "cl.ini" and recorded message boxes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <memory>

#include "any_text.h"
#include "password/frm_password.h"
#include "store/password_verifier.h"
#include "store/settings.h"
#include "support/modal_dialogs.h"
#include "support/recording_message_boxes.h"
#include "support/temp_module_dir.h"
#include "support/wait.h"
#include "support/window_design.h"

namespace cl {
namespace {

using test::Designed;
using test::RecordingMessageBoxes;
using test::TempModuleDir;
using test::WaitUntil;

// The tests compare the recorded message with this text as a whole, so the carriage returns count
// too, including the one in kMismatch that falls in the middle of a sentence.
const QString kWrongOld = QStringLiteral(
    "The value for Old Password is not correct.\r\rCheck your screen saver password, and then "
    "try again.");
const QString kMismatch = QStringLiteral(
    "The Values for New Password and Retype New\rPassword do not match.\r\rTry again.");

// Each test gets its own directory, settings and recorded boxes. The order of the members matters:
// settings is built from dir.Path(), and dialog comes last so that it is destroyed while the
// settings and boxes it was given still exist.
class FrmPasswordTest : public ::testing::Test {
protected:
    // Call this before Open(). The [AUDIO STATUS] section is there so that a test can show that
    // saving a password keeps entries of other sections. A test that skips this call starts
    // without a "cl.ini".
    void StorePword(const QByteArray& value) {
        dir.WriteBytes("cl.ini", "[AUDIO STATUS]\nAUDIO=1\n[PASSWORD]\nPword=" + value + "\n");
    }

    // A second call in one test replaces the dialog: the new one is constructed first, then the
    // assignment destroys the old one.
    FrmPassword& Open() {
        dialog = std::make_unique<FrmPassword>(settings, boxes);
        dialog->show();
        // windowHandle() is null until the native window exists, so it is tested before
        // isExposed(). Activation comes after that, because hasFocus() can only be true inside the
        // active window.
        EXPECT_TRUE(WaitUntil([this] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); }));
        dialog->activateWindow();
        EXPECT_TRUE(WaitUntil([this] { return dialog->isActiveWindow(); }));
        return *dialog;
    }

    // The lookup goes by object name and by type, and findChild gives nullptr if either differs,
    // so the names used in the tests must stay equal to those set in the dialog.
    QLineEdit* Field(const char* name) { return dialog->findChild<QLineEdit*>(name); }
    QLabel* Label(const char* name) { return dialog->findChild<QLabel*>(name); }
    QPushButton* Button(const char* name) { return dialog->findChild<QPushButton*>(name); }

    // Enabled states of lblOld, txtOld, lblNew, txtNew, lblRetype, txtRetype as a string of
    // 1s and 0s, so that a failure shows the whole state.
    std::string Enables() {
        std::string s;
        for (QWidget* w : std::initializer_list<QWidget*>{Label("lblOld"), Field("txtOld"), Label("lblNew"),
                                                          Field("txtNew"), Label("lblRetype"),
                                                          Field("txtRetype")})
            s += w->isEnabled() ? '1' : '0';
        return s;
    }

    // The keys go straight to the named field without moving the focus. A test that needs the
    // effect of leaving a field must therefore press Tab or call setFocus() itself.
    void Type(const char* field, const QString& text) { QTest::keyClicks(Field(field), text); }

    TempModuleDir dir;
    Settings settings{dir.Path()};
    RecordingMessageBoxes boxes;
    std::unique_ptr<FrmPassword> dialog;
};

TEST_F(FrmPasswordTest, OpensAsTheDesignSays) {
    FrmPassword& d = Open();
    test::ExpectAsDesigned(&d, {
        {"frmPassword", Designed::Window, "Change Password", {0, 0, 4905, 2085}},
        {"lblOld", Designed::Label, "Old Password:", {105, 180, 1635, 195}},
        {"lblNew", Designed::Label, "New Password", {105, 660, 1695, 195}},
        {"lblRetype", Designed::Label, "Retype New Password:", {120, 1140, 2064, 192}},
        {"txtOld", Designed::PasswordField, "", {2160, 120, 2415, 315}},
        {"txtNew", Designed::PasswordField, "", {2160, 600, 2415, 315}},
        {"txtRetype", Designed::PasswordField, "", {2160, 1080, 2415, 315}},
        {"cmdOK", Designed::DefaultButton, "OK", {630, 1575, 1215, 375}},
        {"cmdCancel", Designed::Button, "Cancel", {2835, 1575, 1215, 375}},
    });
    // WindowMinMaxButtonsHint is two flags in one, so the second check fails if either the
    // minimise or the maximise button is offered.
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowMinMaxButtonsHint);
    test::ExpectFocusChain(&d, {"txtOld", "txtNew", "txtRetype", "cmdOK", "cmdCancel"});
    test::ExpectCentredOnScreen(&d);
}

TEST_F(FrmPasswordTest, NoPasswordStoredSetsOneFromTwoEqualEntries) {
    Open();
    // Without a stored password there is nothing to confirm: the old label and field are off, and
    // the four new controls are on.
    EXPECT_EQ(Enables(), "001111");
    EXPECT_TRUE(WaitUntil([this] { return Field("txtNew")->hasFocus(); }));
    Type("txtNew", "secret");
    QTest::keyClick(Field("txtNew"), Qt::Key_Tab);
    EXPECT_EQ(Field("txtNew")->text(), "SECRET");  // upper-cased on leaving
    Type("txtRetype", "secret");
    // At this point txtNew holds "SECRET" and txtRetype still holds "secret", so being accepted
    // also shows that the two are compared without regard to case.
    QTest::keyClick(Field("txtRetype"), Qt::Key_Return);  // Enter is OK, without leaving
    ASSERT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.shown.isEmpty());
    const QByteArray stored = settings.ReadPasswordSetting();
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$")) << stored.constData();
    EXPECT_TRUE(CheckPassword("secret", stored));
    // The file is upper-cased before the search, so the password would be found in whatever case
    // it had been written.
    EXPECT_FALSE(dir.ReadBytes("cl.ini").toUpper().contains("SECRET"));
}

TEST_F(FrmPasswordTest, StoredPasswordLeavesOnlyTheOldFieldUntilSomethingIsTyped) {
    StorePword(MakePasswordVerifier("right"));
    Open();
    EXPECT_EQ(Enables(), "110000");
    EXPECT_TRUE(WaitUntil([this] { return Field("txtOld")->hasFocus(); }));
    Type("txtOld", "r");
    EXPECT_EQ(Enables(), "111111");
    QTest::keyClick(Field("txtOld"), Qt::Key_Backspace);
    EXPECT_EQ(Enables(), "110000");
    // Two characters are removed by one Delete here, which shows that the state follows whether
    // the field is empty and not the number of keys pressed.
    Type("txtOld", "ri");
    EXPECT_EQ(Enables(), "111111");
    Field("txtOld")->selectAll();
    QTest::keyClick(Field("txtOld"), Qt::Key_Delete);
    EXPECT_EQ(Enables(), "110000");
}

TEST_F(FrmPasswordTest, WrongOldPasswordStopsWithTheFieldsEmptiedAndTheOldTextSelected) {
    StorePword(MakePasswordVerifier("right"));
    // Kept to show later that a refused change leaves the file the same byte for byte.
    const QByteArray before = dir.ReadBytes("cl.ini");
    Open();
    Type("txtOld", "wrong");
    QTest::keyClick(Field("txtOld"), Qt::Key_Tab);
    Type("txtNew", "new");
    QTest::keyClick(Field("txtNew"), Qt::Key_Tab);
    Type("txtRetype", "new");
    // The two new entries agree, so the old password is the only reason to stop.
    Button("cmdOK")->click();

    // This has to be an ASSERT, because the lines below index shown[0].
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Stop);
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(boxes.shown[0].title, "Change Password");
    EXPECT_EQ(boxes.shown[0].text, kWrongOld);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Field("txtNew")->text(), "");
    EXPECT_EQ(Field("txtRetype")->text(), "");
    EXPECT_EQ(Enables(), "110101");  // labels greyed, fields still usable
    EXPECT_TRUE(WaitUntil([this] { return Field("txtOld")->hasFocus(); }));
    // Pressing Tab earlier upper-cased "wrong". The whole text is selected so that the next typing
    // replaces it instead of adding to it.
    EXPECT_EQ(Field("txtOld")->text(), "WRONG");
    EXPECT_EQ(Field("txtOld")->selectedText(), "WRONG");
    EXPECT_EQ(dir.ReadBytes("cl.ini"), before);

    // Then the right old password goes through.
    Type("txtOld", "Right");
    // "Right" has replaced the selected "WRONG", and that change of text switches the two greyed
    // labels on again.
    EXPECT_EQ(Enables(), "111111");
    // Both new fields were emptied by the stop and still are. Two empty entries count as equal, so
    // this OK removes the password and the stored value becomes empty.
    QTest::keyClick(Field("txtOld"), Qt::Key_Return);
    ASSERT_FALSE(dialog->isVisible());
    EXPECT_EQ(settings.ReadPasswordSetting(), "");
}

TEST_F(FrmPasswordTest, DifferentNewPasswordsStopAndEmptyBothFields) {
    Open();
    Type("txtNew", "secret");
    Type("txtRetype", "secrets");
    QTest::keyClick(Field("txtRetype"), Qt::Key_Return);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Stop);
    EXPECT_EQ(boxes.shown[0].title, "Change Password");
    EXPECT_EQ(boxes.shown[0].text, kMismatch);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Field("txtNew")->text(), "");
    EXPECT_EQ(Field("txtRetype")->text(), "");
    EXPECT_TRUE(WaitUntil([this] { return Field("txtNew")->hasFocus(); }));
    // StorePword() was not called, so the file would exist only if the refused change had written
    // it.
    EXPECT_FALSE(dir.Exists("cl.ini"));
}

TEST_F(FrmPasswordTest, NewPasswordsDifferingOnlyInCaseAreAccepted) {
    StorePword("old");  // old clear form: replaced too
    Open();
    Type("txtOld", "OLD");
    QTest::keyClick(Field("txtOld"), Qt::Key_Tab);
    Type("txtNew", "MiXeD");
    // Moving the focus upper-cases txtNew to "MIXED". The later click() does not take the focus,
    // so txtRetype still holds "mIxEd" when OK runs.
    Field("txtRetype")->setFocus();
    Type("txtRetype", "mIxEd");
    Button("cmdOK")->click();
    ASSERT_FALSE(dialog->isVisible());
    EXPECT_TRUE(boxes.shown.isEmpty());
    const QByteArray stored = settings.ReadPasswordSetting();
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$"));
    EXPECT_TRUE(CheckPassword("mixed", stored));
    EXPECT_FALSE(CheckPassword("old", stored));
}

TEST_F(FrmPasswordTest, EmptyNewPasswordRemovesIt) {
    StorePword(MakePasswordVerifier("right"));
    Open();
    Type("txtOld", "RIGHT");
    Button("cmdOK")->click();
    ASSERT_FALSE(dialog->isVisible());
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(settings.ReadPasswordSetting(), "");
    // Removing the password keeps the key with an empty value, and the section before it stays as
    // it was.
    EXPECT_TRUE(dir.ReadBytes("cl.ini").contains("Pword=\n"));
    EXPECT_TRUE(dir.ReadBytes("cl.ini").contains("[AUDIO STATUS]\nAUDIO=1\n"));
}

TEST_F(FrmPasswordTest, FieldsTakeTwentyCharactersAndSelectAllOnEntering) {
    StorePword("x");
    Open();
    Type("txtOld", "x");  // makes the new fields usable
    for (const char* name : {"txtOld", "txtNew", "txtRetype"}) {
        SCOPED_TRACE(name);
        QLineEdit* field = Field(name);
        field->setFocus(Qt::TabFocusReason);
        // For txtOld this switches the new fields off, and the first letter typed below switches
        // them on again, so they are usable when the loop reaches them.
        field->clear();
        // Of the 26 letters the field keeps the first 20, "a" to "t".
        Type(name, "abcdefghijklmnopqrstuvwxyz");
        EXPECT_EQ(field->text(), "abcdefghijklmnopqrst");
        Button("cmdOK")->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(field->text(), "ABCDEFGHIJKLMNOPQRST");
        // QLineEdit selects its text by itself when entered with Tab, but not for the mouse
        // reason, so the selection seen here has to come from the dialog.
        field->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(field->selectedText(), field->text());
    }
}

TEST_F(FrmPasswordTest, LeavingAFieldUpperCasesOnlyTheLettersAToZ) {
    Open();
    // The literal is split before "1" because a hex escape takes every hex digit that follows, so
    // "\xa91" would be read as one escape.
    test::TypeAnyText(Field("txtNew"), QString::fromUtf8("ab\xc3\xa9" "1"));
    QTest::keyClick(Field("txtNew"), Qt::Key_Tab);
    EXPECT_EQ(Field("txtNew")->text(), QString::fromUtf8("AB\xc3\xa9" "1"));
}

TEST_F(FrmPasswordTest, CancelAndEscapeWriteNothing) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        StorePword("old");
        const QByteArray before = dir.ReadBytes("cl.ini");
        Open();
        // The old password is right and the new entries agree, so OK would have stored them. The
        // unchanged file is thus due to the way the dialog was left.
        Type("txtOld", "old");
        Field("txtNew")->setFocus();
        Type("txtNew", "new");
        Field("txtRetype")->setFocus();
        Type("txtRetype", "new");
        if (escape) QTest::keyClick(Field("txtRetype"), Qt::Key_Escape);
        else Button("cmdCancel")->click();
        ASSERT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(dir.ReadBytes("cl.ini"), before);
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
}

TEST_F(FrmPasswordTest, RunsModallyFromItsOpener) {
    StorePword(MakePasswordVerifier("right"));
    // The answer has to be registered before exec(), which does not return until the dialog is
    // closed. The old password is typed first because the new fields are off while txtOld is
    // empty.
    test::AnswerNextModal("frmPassword", [](QWidget* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("txtOld"), "right");
        QTest::keyClicks(d->findChild<QLineEdit*>("txtNew"), "two");
        QTest::keyClicks(d->findChild<QLineEdit*>("txtRetype"), "TWO");
        QTest::keyClick(d->findChild<QLineEdit*>("txtRetype"), Qt::Key_Return);
    });
    FrmPassword d(settings, boxes);
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_TRUE(CheckPassword("two", settings.ReadPasswordSetting()));
}

}  // namespace
}  // namespace cl
