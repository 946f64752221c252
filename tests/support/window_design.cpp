/*
 * Compares a live window with a table of expected elements through GoogleTest expectations.
 * ExpectAsDesigned hands each row to ExpectRow, which finds the element by object name, checks
 * what its kind calls for and, for controls, compares the geometry after converting twips to
 * pixels. These checks record a mismatch and go on, so one run reports on all the rows. Separate
 * checks cover the focus order and the centring.
 */
#include "support/window_design.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/twips.h"

namespace cl::test {
namespace {

// Records a failure and returns null when nothing below the window has both the name and the type,
// so callers test the result before using it. A QLineEdit bearing a label's name is not found as a
// QLabel.
template <typename T>
T* Find(QWidget* window, const DesignRow& row) {
    T* found = window->findChild<T*>(QString::fromLatin1(row.name));
    EXPECT_NE(found, nullptr) << "no such control";
    return found;
}

QRect Pixels(const QRect& twips) { return TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()); }

// Controls set placed and leave the switch for the geometry check at the end. The window, timers
// and menu items return early, as only controls are compared by position. For a missing control
// placed stays null, so its absence is reported once, without a geometry failure on top.
void ExpectRow(QWidget* window, const DesignRow& row) {
    QWidget* placed = nullptr;
    switch (row.kind) {
    case Designed::Window:
        EXPECT_EQ(window->objectName(), QString::fromLatin1(row.name));
        EXPECT_EQ(window->windowTitle(), row.text);
        if (!row.twips.isNull()) {
            EXPECT_EQ(window->size(), Pixels(row.twips).size());
        }
        return;
    case Designed::Label:
        if (auto* label = Find<QLabel>(window, row)) {
            EXPECT_EQ(label->text(), row.text);
            placed = label;
        }
        break;
    case Designed::Picture:
        if (auto* picture = Find<QLabel>(window, row)) {
            EXPECT_FALSE(picture->pixmap().isNull()) << "no image";
            placed = picture;
        }
        break;
    case Designed::Button:
    case Designed::DefaultButton:
        // QAbstractButton is the common base of push buttons, check boxes and radio buttons; only
        // QPushButton can be a default button, hence the cast below.
        if (auto* button = Find<QAbstractButton>(window, row)) {
            EXPECT_EQ(button->text(), row.text);
            if (row.kind == Designed::DefaultButton) {
                auto* push = qobject_cast<QPushButton*>(button);
                EXPECT_TRUE(push != nullptr && push->isDefault()) << "not the default button";
            }
            placed = button;
        }
        break;
    case Designed::PasswordField:
        if (auto* field = Find<QLineEdit>(window, row)) {
            EXPECT_EQ(field->text(), row.text);
            EXPECT_EQ(field->echoMode(), QLineEdit::Password);
            EXPECT_EQ(field->maxLength(), 20);
            placed = field;
        }
        break;
    case Designed::RunningTimer:
        if (auto* timer = window->findChild<QTimer*>(QString::fromLatin1(row.name))) {
            EXPECT_EQ(timer->interval(), row.ms);
            EXPECT_TRUE(timer->isActive()) << "not running";
        } else {
            ADD_FAILURE() << "no such timer";
        }
        return;
    case Designed::MenuItem:
        if (auto* item = window->findChild<QAction*>(QString::fromLatin1(row.name))) {
            EXPECT_EQ(item->text(), row.text);
        } else {
            ADD_FAILURE() << "no such menu item";
        }
        return;
    }
    // A QRect is null only when width and height are both 0, so a control at 0,0 that has a size
    // is still checked.
    if (placed != nullptr && !row.twips.isNull()) {
        EXPECT_EQ(placed->geometry(), Pixels(row.twips));
    }
}

}  // namespace

void ExpectAsDesigned(QWidget* window, const std::vector<DesignRow>& rows) {
    for (const DesignRow& row : rows) {
        // Adds the row's name to failures reported during this pass, which is why the messages in
        // ExpectRow leave it out.
        SCOPED_TRACE(row.name);
        ExpectRow(window, row);
    }
}

// Names A, B, C check A to B and B to C, but not that C leads back to A. The chain also holds
// widgets that take no focus, so one lying between two names is a failure.
void ExpectFocusChain(QWidget* window, const QStringList& names) {
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        QWidget* control = window->findChild<QWidget*>(names[i]);
        // ASSERT_NE returns from the function, so the pairs after a missing control are not
        // checked.
        ASSERT_NE(control, nullptr) << names[i].toStdString();
        EXPECT_EQ(control->nextInFocusChain(), window->findChild<QWidget*>(names[i + 1]))
            << names[i].toStdString() << " is not followed by " << names[i + 1].toStdString();
    }
}

// geometry() leaves out the window manager's frame, so the client area is what must be centred.
void ExpectCentredOnScreen(QWidget* window) {
    const QRect screen = window->screen()->geometry();
    EXPECT_NEAR(window->geometry().center().x(), screen.center().x(), 2);
    EXPECT_NEAR(window->geometry().center().y(), screen.center().y(), 2);
}

}  // namespace cl::test
