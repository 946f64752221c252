// The help notes, the About box and the editors' help windows: their texts word for word and
// the ways each one can be closed.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "setup/frm_about.h"
#include "setup/frm_help.h"
#include "setup/frm_help_videos.h"
#include "setup/product_info.h"
#include "support/modal_dialogs.h"
#include "support/recording_message_boxes.h"
#include "support/wait.h"

namespace cl {
namespace {

// Finds the control by object name at any depth and reads it by its type. A missing control gives
// a null child, which qobject_cast passes on as null, so both a missing and an unsupported control
// end in the "<no control ...>" text. The caller then gets a readable mismatch and not a crash.
QString TextOf(QWidget* window, const char* name) {
    QWidget* child = window->findChild<QWidget*>(QString::fromLatin1(name));
    if (auto* edit = qobject_cast<QPlainTextEdit*>(child)) return edit->toPlainText();
    if (auto* label = qobject_cast<QLabel*>(child)) return label->text();
    if (auto* button = qobject_cast<QPushButton*>(child)) return button->text();
    return QStringLiteral("<no control %1>").arg(QString::fromLatin1(name));
}

using Texts = std::vector<std::pair<const char*, QString>>;

// Uses EXPECT and adds the control's name, so one run reports each text that differs.
void ExpectTexts(QWidget* window, const Texts& texts) {
    for (const auto& [name, text] : texts) EXPECT_EQ(TextOf(window, name), text) << name;
}

// Shared by the help of both editors, so the two windows are held to the same wording for boxes 1
// and 2.
const QString kBox1 = QStringLiteral(
    "This box displays the available .AVI and .MOV video files.  Click the COPY VIDEO button to copy the "
    "selected video to another location (i.e. from the CD-ROM to your hard drive).");
const QString kBox2 = QStringLiteral(
    "Click the PREVIEW button to view the currently selected video file.  Use the VCR style buttons to "
    "rewind, play, or stop the video.");

TEST(FrmHelpTest, ShowsTheHelpNotesWordForWord) {
    // Declared before the window that is given it, so it is destroyed after that window.
    test::RecordingMessageBoxes boxes;
    FrmHelp help(boxes);
    // The space at each end is part of the title.
    EXPECT_EQ(help.windowTitle(), QStringLiteral(" Cinelume General Help "));
    // Texts are compared exactly, with double spaces after sentences and the & that marks a
    // button's shortcut, since QPushButton::text() returns it. The web address comes from
    // kMakerWebAddress, so a change to that constant needs no change here.
    ExpectTexts(&help, {
        {"txtHelp1_6", QStringLiteral("Required Software Drivers")},
        {"txtHelp1_5",
         QStringLiteral("CINELUME supports Microsoft's Video for Windows (.AVI) and Apple Computer's QuickTime "
                        "(.MOV) video file formats. These drivers are required in order to play videos. The "
                        "software video drivers may be downloaded from our web site: ") +
             kMakerWebAddress},
        {"txtHelp1_7", QStringLiteral("Setup")},
        {"txtHelp1_1",
         QStringLiteral("Click the \"Select Videos for Main Video Playlists\" button to create your primary "
                        "playlists.  These lists should include your favorite videos located on any storage "
                        "device (hard disk, CD-ROM, etc.).")},
        {"txtHelp1_2",
         QStringLiteral("Click the \"Select Videos for Backup Video Playlist\" button to select the videos to "
                        "play in case a video on your primary list is not available (i.e. the CD-ROM is not "
                        "inserted).")},
        {"txtHelp1_3",
         QStringLiteral("Within the box labeled \"Options\", check the \"Audio\" box if you want sound to play "
                        "along with your videos.  Check the \"Randomize Videos\" box if you want the videos to "
                        "play back in random order.")},
        {"txtHelp1_0", QStringLiteral("Quitting Cinelume")},
        {"Text3",
         QStringLiteral("When playing videos in Window mode, you can exit Cinelume by moving the mouse or "
                        "pressing any key.  In Full Screen mode, you must click the mouse, press the escape "
                        "key, or press the space bar to exit.  While in Preview mode, remember not to move the "
                        "mouse until you are ready to exit.")},
        {"Command1", QStringLiteral("&Return")},
        {"cmdNetwork", QStringLiteral("Network Users")},
    });
    // The txtHelp1_ names run from 0 to 7 with a gap at 4, and no control may fill it.
    EXPECT_EQ(help.findChild<QWidget*>(QStringLiteral("txtHelp1_4")), nullptr);
    // The paragraphs take no input and no focus.
    for (auto* edit : help.findChildren<QPlainTextEdit*>()) {
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
        EXPECT_EQ(edit->focusPolicy(), Qt::NoFocus) << edit->objectName().toStdString();
    }
}

// The monitors paragraph follows the options paragraph; the quitting note and the buttons
// make room for it below, and every paragraph shows whole.
TEST(FrmHelpTest, TheMonitorsChoiceIsExplainedUnderTheOptions) {
    test::RecordingMessageBoxes boxes;
    FrmHelp help(boxes);
    // The window is shown before anything is measured, so that the positions and viewport sizes
    // below are those of a window on screen.
    help.show();
    ExpectTexts(&help, {{"txtHelpMonitors",
                         QStringLiteral("With more than one monitor, the \"Monitors\" list tells what they show:  "
                                        "\"Primary only\" plays on the primary monitor alone, \"Each its own clips\" "
                                        "plays the video group on every monitor, each in its own order, and \"The "
                                        "same clip on all\" plays one video on all of them at once.")}});
    // The expected order down the window; each control is compared with the one before it.
    // cmdNetwork is not part of this chain and is checked against the frame at the end.
    const QStringList topToBottom{"txtHelp1_6", "txtHelp1_5", "txtHelp1_7", "txtHelp1_1", "txtHelp1_2",
                                  "txtHelp1_3", "txtHelpMonitors", "txtHelp1_0", "Text3", "Command1"};
    QWidget* above = nullptr;
    for (const QString& name : topToBottom) {
        SCOPED_TRACE(name.toStdString());
        QWidget* widget = help.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr);
        // The first control has nothing above it. For the others, bottom() is the last row inside
        // a rectangle: a control at y 10 with height 20 ends at 29, so the next one may start at
        // 30 but not at 29.
        if (above) {
            EXPECT_GT(widget->y(), above->geometry().bottom()) << "below " << above->objectName().toStdString();
        }
        EXPECT_LE(widget->geometry().bottom(), help.height()) << "inside the window";
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
            // Lays the text out again at the viewport's real width, which decides where the lines
            // wrap. The height of 10000 is just ample room. If the result is taller than the
            // viewport, part of the paragraph would be cut off.
            const QRect needed = edit->fontMetrics().boundingRect(QRect(0, 0, edit->viewport()->width(), 10000),
                                                                  Qt::TextWordWrap, edit->toPlainText());
            EXPECT_LE(needed.height(), edit->viewport()->height()) << "the whole text shows";
        }
        // Moved on only after the checks, so each control is measured against its direct
        // predecessor.
        above = widget;
    }
    // The frame around the buttons still holds both.
    QWidget* shape = help.findChild<QWidget*>(QStringLiteral("Shape1"));
    // Compares geometries directly, which works because each is given relative to the parent
    // widget. A button has to lie wholly inside the frame, not merely touch it.
    for (const char* button : {"Command1", "cmdNetwork"})
        EXPECT_TRUE(shape->geometry().contains(help.findChild<QWidget*>(QString::fromLatin1(button))->geometry()))
            << button;
}

TEST(FrmHelpTest, NetworkUsersShowsItsNoticeAndTheHelpStaysOpen) {
    test::RecordingMessageBoxes boxes;
    FrmHelp help(boxes);
    bool openAfterNotice = false;
    // Set up before exec(), because exec() does not return until the window closes. The callback
    // runs inside it, with the help window open.
    test::AnswerNextModal([&](QWidget*) {
        help.findChild<QPushButton*>(QStringLiteral("cmdNetwork"))->click();
        // Noted here and checked later: after exec() the window is closed in either case, so its
        // visibility would say nothing about the notice.
        openAfterNotice = help.isVisible();
        // Closes the help window; without this click exec() would keep waiting and the test would
        // hang.
        help.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    help.exec();
    EXPECT_TRUE(openAfterNotice);
    // Stops the test when the number of boxes is wrong, as front() on an empty list is undefined.
    ASSERT_EQ(boxes.shown.size(), 1);
    const test::ShownMessage& box = boxes.shown.front();
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.title, QStringLiteral("Cinelume"));
    // The heading is parted from the paragraph by \r\n, and the comparison includes both
    // characters.
    EXPECT_EQ(box.text,
              QStringLiteral("Attention Network Users:\r\nNetwork warning messages and messages from other users "
                             "can result in conflicts with ALL types of screen savers.  If you are experiencing "
                             "such conflicts, you may need to disable these 'pop-up' messages.  Typically, "
                             "messaging can be disabled via the Network icon within the Control Panel."));
}

TEST(FrmAboutTest, ShowsTheMakerAndTheProductNameOnEveryActivation) {
    FrmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    // The maker's details are compared with the shared constants, so this checks which label shows
    // which value and the words put before it.
    ExpectTexts(&about, {
        {"Label2", QStringLiteral("How To Reach Us ...")},
        {"lblCompany", kMakerName},
        {"lblStreet", kMakerStreet},
        {"lblTown", kMakerTown},
        {"lblPhone", kMakerPhones},
        {"lblInternet", QStringLiteral("Internet: ") + kMakerWebAddress},
        {"lblEmail", QStringLiteral("E-mail: ") + kMakerEmail},
        {"cmdOk", QStringLiteral("OK")},
    });
    // Checks the constant itself, which the comparison with lblPhone cannot do: that one would
    // pass with any value.
    EXPECT_TRUE(kMakerPhones.endsWith(QStringLiteral("(orders only)")));

    auto* lblName = about.findChild<QLabel*>(QStringLiteral("lblName"));
    ASSERT_NE(lblName, nullptr);
    about.show();
    about.activateWindow();
    // The window system activates a window in its own time, so the test waits for it before
    // reading the name.
    ASSERT_TRUE(test::WaitUntil([&] { return about.isActiveWindow(); }));
    EXPECT_EQ(lblName->text(), QStringLiteral("Cinelume v2.0"));

    // Two rounds, so that a name filled in only when the window is created or first activated
    // would not pass.
    for (int round = 0; round < 2; ++round) {
        // Set while the About box is already active, so only a new activation can replace it.
        lblName->setText(QStringLiteral("stale"));
        QWidget other;
        other.show();
        other.activateWindow();
        // The other window must really have taken over; otherwise activating the About box again
        // would change nothing and the stale text would stay.
        ASSERT_TRUE(test::WaitUntil([&] { return other.isActiveWindow(); }));
        about.activateWindow();
        // Waits for the text and not for the activation, since the text is what the activation has
        // to produce.
        EXPECT_TRUE(test::WaitUntil([&] { return lblName->text() == QStringLiteral("Cinelume v2.0"); }));
    }
}

// The two editors' help windows: the same boxes, told for each editor.
struct EditorHelpCase {
    const char* name;
    // Builds the window on demand: the two editors have different dialog classes, and a factory
    // returning QDialog lets one loop handle both.
    std::function<std::unique_ptr<QDialog>()> make;
    const char* title;
    Texts texts;
};

// Both rows go through the same checks. The main editor's help has five numbered boxes; the backup
// editor's has an introduction in addition and its own wording for boxes 3 to 5. Object names
// repeat between the rows, which is harmless because each lookup starts from its own window.
TEST(FrmHelpVideosTest, EachEditorsHelpWordForWord) {
    const EditorHelpCase cases[] = {
        {"frmHelpVideosM", [] { return std::make_unique<FrmHelpVideosM>(); }, " Cinelume Main Video Playlists Help",
         {
            {"lblBox1", QStringLiteral("Box #1: Select a Video")},
            {"txtBox1", kBox1},
            {"lblBox2", QStringLiteral("Box #2: Preview Video (optional)")},
            {"txtBox2", kBox2},
            {"lblBox3", QStringLiteral("Box #3: Select or Create a Video Group")},
            {"txtBox3",
             QStringLiteral("Video groups allow you to store lists of similar videos together.  For example, a group "
                            "called 'coasters' could hold your roller coaster videos, and another named 'water' "
                            "could store your ocean and beach videos.  Once set up, you can quickly switch between "
                            "video groups by selecting one from the list in Box #3.  Click ADD/DELETE GROUPS to "
                            "create or delete groups.  Select a group in Box #3 and proceed to Box #4.  If you want "
                            "to use a single video group, select the 'default' group.")},
            {"lblBox4", QStringLiteral("Box #4: Add or Remove Videos for Group _________")},
            {"txtBox4",
             QStringLiteral("The video files displayed in Box #4 are linked to the video group selected in Box #3.  "
                            "Click ADD VIDEO to add the video highlighted in Box #1 to the group list.  Click ADD "
                            "ALL to add all videos in the selected subdirectory to the group.  Select a video and "
                            "click REMOVE VIDEO to delete a video from the group list.  Click CLEAR LIST to remove "
                            "all videos from the group list.")},
            {"lblBox5", QStringLiteral("Box #5: Select Done, Help, or Cancel")},
            {"txtBox5",
             QStringLiteral("When Cinelume runs, it will play the videos stored in the group currently selected in "
                            "Box #3.  Highlight the video group you want to display, then click DONE to save and "
                            "exit.  Clicking HELP displays this help screen.  CANCEL exits without saving your "
                            "changes.")},
            {"cmdReturn", QStringLiteral("&Return")},
         }},
        {"frmHelpVideosB", [] { return std::make_unique<FrmHelpVideosB>(); }, " Cinelume Backup Video Playlist Help",
         {
            {"txtIntro",
             QStringLiteral("When Cinelume runs, it will attempt to play the videos stored in the main video group "
                            "currently selected.  If those files are unavailable, it will switch to the 'backup' "
                            "video group.  On this screen you select videos for the 'backup' video group.  Select "
                            "only videos that are located on a local drive (or one you know will always be "
                            "available).")},
            {"lblBox1", QStringLiteral("Box #1: Select a Video")},
            {"txtBox1", kBox1},
            {"lblBox2", QStringLiteral("Box #2: Preview Video (optional)")},
            {"txtBox2", kBox2},
            {"lblBox3", QStringLiteral("Box #3: Backup Video Group")},
            {"txtBox3",
             QStringLiteral("All videos will automatically be saved into the 'backup' video group list.  Video "
                            "groups cannot be added or deleted on this screen.")},
            {"lblBox4", QStringLiteral("Box #4: Add or Remove Videos for Group Backup")},
            {"txtBox4",
             QStringLiteral("The video files displayed in Box #4 are linked to the 'backup' video group.  Click ADD "
                            "VIDEO to add the video highlighted in Box #1 to the 'backup' group list.  Click ADD ALL "
                            "to add all videos in the selected subdirectory to the 'backup' group.  Select a video "
                            "file and click REMOVE VIDEO to delete a video from the 'backup' group list.  Click "
                            "CLEAR LIST to remove all videos from the list.")},
            {"lblBox5", QStringLiteral("Box #5: Select Done, Help, or Cancel")},
            {"txtBox5",
             QStringLiteral("Click DONE to save your changes and exit.  Clicking HELP displays this help screen.  "
                            "CANCEL exits without saving your changes.")},
            {"cmdReturn", QStringLiteral("&Return")},
         }},
    };
    for (const EditorHelpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Owned by this pass of the loop, so one help window is gone before the next one is made.
        const std::unique_ptr<QDialog> help = c.make();
        EXPECT_EQ(help->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(help->windowTitle(), QString::fromLatin1(c.title));
        // Each listed control must exist with its exact text, as a missing one comes back as "<no
        // control ...>" and fails the comparison.
        ExpectTexts(help.get(), c.texts);
        // The box headings are dark blue.
        EXPECT_EQ(help->findChild<QLabel*>(QStringLiteral("lblBox1"))->palette().color(QPalette::WindowText),
                  QColor(0, 0, 192));
    }
}

// How each window may be left: Enter, Esc, the window manager's close, its own button.
struct ClosingCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* button;
    bool enterCloses;
    bool closeCloses;
};

TEST(HelpWindowsClosingTest, EachWindowClosesOnlyTheWaysItOffers) {
    // Captured by reference by the first factory, so it has to outlive each FrmHelp that the loop
    // makes.
    test::RecordingMessageBoxes boxes;
    // The general help and the About box ignore Enter and the window manager, leaving only their
    // button. The two editor help windows accept both.
    const ClosingCase cases[] = {
        {"frmHelp", [&] { return std::make_unique<FrmHelp>(boxes); }, "Command1", false, false},
        {"frmAbout", [] { return std::make_unique<FrmAbout>(); }, "cmdOk", false, false},
        {"frmHelpVideosM", [] { return std::make_unique<FrmHelpVideosM>(); }, "cmdReturn", true, true},
        {"frmHelpVideosB", [] { return std::make_unique<FrmHelpVideosB>(); }, "cmdReturn", true, true},
    };
    for (const ClosingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One attempt to leave the window: what is done to it, and whether that should close it.
        struct Way {
            const char* name;
            std::function<void(QDialog*)> act;
            bool closes;
        };
        // Built anew for each window because the expected results and the button's name come from
        // c. Keys go to the widget with the focus, as real typing would, and to the dialog itself
        // when nothing has it. close() sends an ordinary close event, which a window can refuse.
        const Way ways[] = {
            {"Enter", [](QDialog* d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return); },
             c.enterCloses},
            {"Esc", [](QDialog* d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape); },
             false},
            {"window manager close", [](QDialog* d) { d->close(); }, c.closeCloses},
            {"its button", [&](QDialog* d) { d->findChild<QPushButton*>(QString::fromLatin1(c.button))->click(); },
             true},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            // A new window for each way, so that one attempt cannot affect the next.
            auto dialog = c.make();
            EXPECT_EQ(dialog->objectName(), QString::fromLatin1(c.name));
            bool stillOpen = false;
            // Prepared before exec() and run while exec() is waiting, which is the only time the
            // window is open to be acted on.
            test::AnswerNextModal([&](QWidget*) {
                dialog->activateWindow();
                // Gives the window up to 2 seconds to become active, so that the keys find the
                // focus in place. The result is not used: the attempt goes ahead even if the
                // window does not become active.
                test::WaitUntil([&] { return dialog->isActiveWindow(); }, 2000);
                way.act(dialog.get());
                test::RunEventsFor(50);  // a way that closes it has done so by now
                // Recorded before the clean-up below, which closes the window and would hide the
                // answer.
                stillOpen = dialog->isVisible();
                // A window that resisted is closed by its button, so that exec() returns and the
                // loop can go on.
                if (stillOpen) dialog->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
            });
            dialog->exec();
            // For example, Enter on the About box has closes false, so the window must still have
            // been open; on an editor's help it has closes true, so it must have been gone.
            EXPECT_EQ(stillOpen, !way.closes);
        }
    }
}

}  // namespace
}  // namespace cl
