// The cursor and message-box adapters on a real display.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/qt_cursor_display.h"
#include "platform/qt_message_boxes.h"
#include "support/modal_dialogs.h"
#include "support/wait.h"

namespace cl {
namespace {

// Exercises the Qt cursor and message-box adapters and checks the result through Qt's own state:
// the override cursor, the pointer position and the widgets of an open box. The cursor cases move
// a show count up and down and watch what happens as it crosses zero. A message box holds its
// caller inside Show, so WhenBoxOpens must arrange the answer beforehand. Its callback copies the
// box's properties into locals and presses a button, and the checks run once Show has returned.
bool PointerBlank() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::BlankCursor;
}

TEST(QtCursorDisplay, HiddenExactlyWhileTheCountIsBelowZero) {
    // The override cursor belongs to the whole application, so one left by an earlier test would
    // falsify each check below.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        QtCursorDisplay cursor;
        EXPECT_EQ(cursor.Count(), 0);
        EXPECT_EQ(cursor.ShowCursor(false), -1);
        EXPECT_TRUE(PointerBlank());
        // Qt stacks override cursors. Going from -1 to -2 must not push a second one, or the
        // single restore at 0 would leave the pointer blank.
        EXPECT_EQ(cursor.ShowCursor(false), -2);
        EXPECT_EQ(cursor.ShowCursor(true), -1);
        EXPECT_TRUE(PointerBlank());
        EXPECT_EQ(cursor.ShowCursor(true), 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // one override, removed once
        EXPECT_EQ(cursor.ShowCursor(true), 1);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // From 1, one hide only reaches 0, which still shows the pointer; it takes the next one,
        // to -1, to blank it.
        EXPECT_EQ(cursor.ShowCursor(false), 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(cursor.ShowCursor(false), -1);
        EXPECT_TRUE(PointerBlank());
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // gone with its owner
}

TEST(QtCursorDisplay, PositionIsThePointersGlobalPosition) {
    QtCursorDisplay cursor;
    QCursor::setPos(123, 45);
    // The display server may apply the move a little later, so the position is polled instead of
    // read once.
    EXPECT_TRUE(test::WaitUntil([&] { return cursor.GetCursorPos() == QPoint(123, 45); }));
}

// Runs answer on the message box as soon as it is open.
void WhenBoxOpens(std::function<void(QMessageBox*)> answer) {
    // answer is captured by copy because this function returns before the box opens. A modal
    // window of another type is closed after the failure is noted, so that the code waiting on it
    // can go on.
    test::AnswerNextModal([answer](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box != nullptr) return answer(box);
        ADD_FAILURE() << "the modal window is no message box";
        modal->close();
    });
}

TEST(QtMessageBoxes, ShowsIconTitlePlainTextAndButtons) {
    const struct {
        MessageIcon icon;
        QMessageBox::Icon shown;
    } icons[] = {{MessageIcon::Stop, QMessageBox::Critical},
                 {MessageIcon::Exclamation, QMessageBox::Warning},
                 {MessageIcon::Information, QMessageBox::Information},
                 {MessageIcon::None, QMessageBox::NoIcon}};
    QtMessageBoxes boxes;
    for (const auto& c : icons) {
        QMessageBox::Icon icon{};
        QString title;
        QString text;
        Qt::TextFormat format{};
        QMessageBox::StandardButtons buttons;
        WhenBoxOpens([&](QMessageBox* box) {
            icon = box->icon();
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            buttons = box->standardButtons();
            // The click comes last because it ends the box; the properties have to be read before
            // it.
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(boxes.Show(nullptr, c.icon, MessageButtons::Ok, QStringLiteral("Cinelume Screen Saver"),
                             QStringLiteral("The file <a.avi> is missing.\r\nTry again.")),
                  MessageAnswer::Ok);
        EXPECT_EQ(icon, c.shown);
        EXPECT_EQ(title, QStringLiteral("Cinelume Screen Saver"));
        // The input tests two things at once: "\r\n" must arrive as a single "\n", and "<a.avi>"
        // must survive as text, which the plain-text format ensures by keeping Qt from reading it
        // as a tag.
        EXPECT_EQ(text, QStringLiteral("The file <a.avi> is missing.\nTry again."));
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

TEST(QtMessageBoxes, QuestionsAnswerTheButtonChosenAndTheirDefaultKeepsThings) {
    // Escape and Enter go in as key presses, so they test which button the box has set as its
    // escape and default button. For YesNo both give No; for OkCancel they give Cancel and Ok.
    enum Action { ClickOk, ClickCancel, ClickYes, ClickNo, Escape, Enter };
    const struct {
        MessageButtons buttons;
        Action action;
        MessageAnswer answer;
    } cases[] = {
        {MessageButtons::OkCancel, ClickCancel, MessageAnswer::Cancel},
        {MessageButtons::OkCancel, ClickOk, MessageAnswer::Ok},
        {MessageButtons::OkCancel, Escape, MessageAnswer::Cancel},
        {MessageButtons::OkCancel, Enter, MessageAnswer::Ok},
        {MessageButtons::YesNo, ClickYes, MessageAnswer::Yes},
        {MessageButtons::YesNo, ClickNo, MessageAnswer::No},
        {MessageButtons::YesNo, Escape, MessageAnswer::No},
        {MessageButtons::YesNo, Enter, MessageAnswer::No},  // the default does not replace
    };
    QtMessageBoxes boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.buttons) << " " << c.action);
        QMessageBox::StandardButtons shown;
        WhenBoxOpens([&](QMessageBox* box) {
            shown = box->standardButtons();
            switch (c.action) {
                case ClickOk: box->button(QMessageBox::Ok)->click(); break;
                case ClickCancel: box->button(QMessageBox::Cancel)->click(); break;
                case ClickYes: box->button(QMessageBox::Yes)->click(); break;
                case ClickNo: box->button(QMessageBox::No)->click(); break;
                case Escape: QTest::keyClick(box, Qt::Key_Escape); break;
                case Enter: QTest::keyClick(box, Qt::Key_Return); break;
            }
        });
        EXPECT_EQ(boxes.Show(nullptr, MessageIcon::Exclamation, c.buttons, QStringLiteral("Cinelume"),
                             QStringLiteral("Replace it?")),
                  c.answer);
        EXPECT_EQ(shown, c.buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                            : QMessageBox::Ok | QMessageBox::Cancel);
    }
}

}  // namespace
}  // namespace cl
