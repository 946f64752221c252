/*
 * Builds the help windows of the two playlist editors from tables of headings, lines and
 * paragraphs measured in twips. Each constructor fills a HelpLayout and passes it to
 * BuildHelpWindow, which creates the widgets and returns the still empty paragraphs in table
 * order. The constructor then centres the window and writes the texts by index, so both lists must
 * keep the same order. Escape is swallowed in keyPressEvent, while the other keys keep QDialog's
 * handling.
 */
#include "setup/frm_help_videos.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <vector>

#include "platform/twips.h"
#include "setup/frm_help.h"

namespace cl {
namespace {

// These three headings and the two texts after them appear in both windows, so a change of wording
// must suit the main and the backup editor alike.
const QString kBox1Heading = QStringLiteral("Box #1: Select a Video");
const QString kBox2Heading = QStringLiteral("Box #2: Preview Video (optional)");
const QString kBox5Heading = QStringLiteral("Box #5: Select Done, Help, or Cancel");

const QString kBox1Text = QStringLiteral(
    "This box displays the available .AVI and .MOV video files.  Click the COPY VIDEO button to copy "
    "the selected video to another location (i.e. from the CD-ROM to your hard drive).");
const QString kBox2Text = QStringLiteral(
    "Click the PREVIEW button to view the currently selected video file.  Use the VCR style buttons "
    "to rewind, play, or stop the video.");

// The kG texts belong to the main editor's window alone.
const QString kG3 = QStringLiteral(
    "Video groups allow you to store lists of similar videos together.  For example, a group called "
    "'coasters' could hold your roller coaster videos, and another named 'water' could store your "
    "ocean and beach videos.  Once set up, you can quickly switch between video groups by selecting "
    "one from the list in Box #3.  Click ADD/DELETE GROUPS to create or delete groups.  Select a "
    "group in Box #3 and proceed to Box #4.  If you want to use a single video group, select the "
    "'default' group.");
const QString kG4 = QStringLiteral(
    "The video files displayed in Box #4 are linked to the video group selected in Box #3.  Click "
    "ADD VIDEO to add the video highlighted in Box #1 to the group list.  Click ADD ALL to add all "
    "videos in the selected subdirectory to the group.  Select a video and click REMOVE VIDEO to "
    "delete a video from the group list.  Click CLEAR LIST to remove all videos from the group list.");
const QString kG5 = QStringLiteral(
    "When Cinelume runs, it will play the videos stored in the group currently selected in Box #3.  "
    "Highlight the video group you want to display, then click DONE to save and exit.  Clicking HELP "
    "displays this help screen.  CANCEL exits without saving your changes.");

// The kB texts belong to the backup editor's window. This one is the introduction above the boxes
// and has no entry in the layout table.
const QString kB0 = QStringLiteral(
    "When Cinelume runs, it will attempt to play the videos stored in the main video group currently "
    "selected.  If those files are unavailable, it will switch to the 'backup' video group.  On this "
    "screen you select videos for the 'backup' video group.  Select only videos that are located on "
    "a local drive (or one you know will always be available).");
const QString kB3 = QStringLiteral(
    "All videos will automatically be saved into the 'backup' video group list.  Video groups cannot "
    "be added or deleted on this screen.");
const QString kB4 = QStringLiteral(
    "The video files displayed in Box #4 are linked to the 'backup' video group.  Click ADD VIDEO to "
    "add the video highlighted in Box #1 to the 'backup' group list.  Click ADD ALL to add all videos "
    "in the selected subdirectory to the 'backup' group.  Select a video file and click REMOVE VIDEO "
    "to delete a video from the 'backup' group list.  Click CLEAR LIST to remove all videos from the "
    "list.");
const QString kB5 = QStringLiteral(
    "Click DONE to save your changes and exit.  Clicking HELP displays this help screen.  CANCEL "
    "exits without saving your changes.");

// One box of a help window: its heading with the underline, and its paragraph (positions in
// twips). The paragraph's text is filled in when the window opens.
struct HelpBox {
    // QRect and QPoint only carry twips here. Passing them to a widget without TwipsRect or
    // TwipsPoint would treat the values as pixels.
    QString heading;
    QRect headingRect;
    QPoint lineFrom;
    QPoint lineTo;
    QRect textRect;
    QString text;
};

// The layouts below fill this by position, so a new or moved field must be matched in both.
// returnRect and outlineRect have the same type: swapping them would still compile, but the frame
// and the button would trade places.
struct HelpLayout {
    QString name;
    QString caption;
    std::vector<HelpBox> boxes;
    QRect returnRect;
    QRect outlineRect;
};

// Appends one paragraph to texts for each box, in order. With a vector that is empty on entry,
// texts[i] belongs to layout.boxes[i]. The dialog owns the widgets; the vector only points to
// them.
void BuildHelpWindow(QDialog* dialog, const HelpLayout& layout, std::vector<QPlainTextEdit*>& texts) {
    dialog->setObjectName(layout.name);
    dialog->setWindowTitle(layout.caption);
    // Must come before the loop, because MakeHelpText copies the dialog's background colour into
    // each paragraph.
    ApplyFormLook(dialog);
    // Both layouts must fit this size: their button frames end at 5895 + 855 = 6750 twips, 30
    // above the bottom edge.
    dialog->setFixedSize(TwipsSize(8745, 6780));

    // Object names count from 1, so the first entry gives lblBox1, Line1 and txtBox1. They match
    // the "Box #" in the headings only while the table keeps that order.
    int number = 1;
    for (const HelpBox& box : layout.boxes) {
        const QString index = QString::number(number++);
        auto* heading = new QLabel(box.heading, dialog);
        heading->setObjectName(QStringLiteral("lblBox") + index);
        heading->setGeometry(TwipsRect(box.headingRect.x(), box.headingRect.y(), box.headingRect.width(),
                                       box.headingRect.height()));
        QPalette palette = heading->palette();
        palette.setColor(QPalette::WindowText, kHeadingBlue);
        heading->setPalette(palette);
        // The line overlaps its heading: in the main window the first label ends at 330 + 225 =
        // 555 twips and the line starts at 540. Being created later, it is stacked above the
        // label.
        new LineShape(dialog, QStringLiteral("Line") + index, TwipsPoint(box.lineFrom.x(), box.lineFrom.y()),
                      TwipsPoint(box.lineTo.x(), box.lineTo.y()), kHeadingBlue);
        texts.push_back(MakeHelpText(dialog, QStringLiteral("txtBox") + index,
                                     TwipsRect(box.textRect.x(), box.textRect.y(), box.textRect.width(),
                                               box.textRect.height()),
                                     {}));
    }

    const QRect outline = layout.outlineRect;
    new ShapeBox(dialog, QStringLiteral("Shape1"),
                 TwipsRect(outline.x(), outline.y(), outline.width(), outline.height()), kHeadingBlue);
    auto* cmdReturn = new QPushButton(QStringLiteral("&Return"), dialog);
    cmdReturn->setObjectName(QStringLiteral("cmdReturn"));
    const QRect button = layout.returnRect;
    cmdReturn->setGeometry(TwipsRect(button.x(), button.y(), button.width(), button.height()));
    // Enter presses this button through QDialog's default button handling. The paragraphs refuse
    // the focus, so the button can hold it and Space works too.
    cmdReturn->setDefault(true);
    QObject::connect(cmdReturn, &QPushButton::clicked, dialog, &QDialog::accept);
    cmdReturn->setFocus();
}

// These flags include the system menu and the close button, unlike those of FrmHelp. Closing that
// way works because neither class here overrides reject().
constexpr Qt::WindowFlags kHelpWindowFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint;

}  // namespace

// Each heading starts 90 twips below the paragraph before it: the first text ends at 645 + 435 =
// 1080 and the next heading is at 1170. Making a paragraph taller therefore means moving every
// heading, line and text below it by the same amount.
FrmHelpVideosM::FrmHelpVideosM(QWidget* parent) : QDialog(parent, kHelpWindowFlags) {
    const HelpLayout layout{
        QStringLiteral("frmHelpVideosM"),
        QStringLiteral(" Cinelume Main Video Playlists Help"),
        {
            {kBox1Heading, {60, 330, 4635, 225}, {60, 540}, {2025, 545}, {60, 645, 8520, 435}, kBox1Text},
            {kBox2Heading, {60, 1170, 4635, 225}, {60, 1380}, {2845, 1380}, {60, 1485, 8520, 435}, kBox2Text},
            {QStringLiteral("Box #3: Select or Create a Video Group"), {60, 2010, 4635, 225}, {60, 2220},
             {3420, 2220}, {60, 2325, 8520, 1065}, kG3},
            {QStringLiteral("Box #4: Add or Remove Videos for Group _________"), {60, 3480, 5895, 225},
             {60, 3690}, {4575, 3690}, {60, 3795, 8520, 855}, kG4},
            {kBox5Heading, {60, 4740, 4635, 225}, {60, 4950}, {3285, 4950}, {60, 5055, 8520, 645}, kG5},
        },
        {3630, 6030, 1485, 645},
        {3525, 5895, 1695, 855},
    };
    std::vector<QPlainTextEdit*> texts;
    BuildHelpWindow(this, layout, texts);
    CenterForm(this);
    // layout must still be alive here, since the texts are read from it and not kept by
    // BuildHelpWindow.
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i]->setPlainText(layout.boxes[i].text);
}

// Escape is stopped here and not in reject(), because QDialog also calls reject() when the window
// is closed; blocking it there would disable the close button as well.
void FrmHelpVideosM::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

// The boxes start lower than in the main window to leave room for the introduction, which ends at
// 330 + 855 = 1185 twips; with the usual gap of 90 the first heading is at 1275.
FrmHelpVideosB::FrmHelpVideosB(QWidget* parent) : QDialog(parent, kHelpWindowFlags) {
    const HelpLayout layout{
        QStringLiteral("frmHelpVideosB"),
        QStringLiteral(" Cinelume Backup Video Playlist Help"),
        {
            {kBox1Heading, {105, 1275, 4635, 225}, {105, 1485}, {2070, 1490}, {105, 1590, 8520, 435}, kBox1Text},
            {kBox2Heading, {105, 2115, 4635, 225}, {105, 2325}, {2890, 2325}, {105, 2430, 8520, 435}, kBox2Text},
            {QStringLiteral("Box #3: Backup Video Group"), {105, 2955, 4635, 225}, {105, 3165}, {2600, 3165},
             {105, 3270, 8520, 435}, kB3},
            {QStringLiteral("Box #4: Add or Remove Videos for Group Backup"), {105, 3795, 5895, 225},
             {105, 4005}, {4620, 4005}, {105, 4110, 8520, 855}, kB4},
            {kBox5Heading, {105, 5055, 4635, 225}, {105, 5265}, {3330, 5265}, {105, 5370, 8520, 435}, kB5},
        },
        {3675, 6000, 1485, 645},
        {3570, 5895, 1695, 855},
    };
    std::vector<QPlainTextEdit*> texts;
    BuildHelpWindow(this, layout, texts);
    // Kept out of texts on purpose of the index: an extra entry there would shift the paragraphs
    // against layout.boxes and run past its end.
    QPlainTextEdit* intro = MakeHelpText(this, QStringLiteral("txtIntro"), TwipsRect(105, 330, 8520, 855), {});
    CenterForm(this);
    intro->setPlainText(kB0);
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i]->setPlainText(layout.boxes[i].text);
}

// The two classes share no base of their own, so a change in key handling has to be made in both.
void FrmHelpVideosB::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

}  // namespace cl
