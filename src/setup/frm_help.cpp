/*
 * Supplies the drawing helpers for forms laid out in twips and builds the general help dialog from
 * them. A window first gets its background and font from ApplyFormLook; MakeHelpText then copies
 * that background into each paragraph, so the order of the two matters. The dialog's constructor
 * places headings, underlines and paragraphs from top to bottom, shifts the part under the
 * monitors paragraph by one common offset, and fills two of the paragraphs at the end. Its second
 * button shows a notice through the MessageBoxes object passed in.
 */
#include "setup/frm_help.h"

#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "platform/message_boxes.h"
#include "platform/qt_window_handle.h"
#include "platform/twips.h"
#include "setup/product_info.h"
#include "store/display.h"

namespace cl {

QPoint TwipsPoint(double x, double y) { return QPoint(TwipsToPixelsX(x), TwipsToPixelsY(y)); }

// Call this before adding help paragraphs, because MakeHelpText reads the Window colour from the
// parent's palette. Child widgets without a font of their own inherit the one set here.
void ApplyFormLook(QWidget* window, const QColor& background) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, background);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setFont(MsSansSerif(8.25));
}

ShapeBox::ShapeBox(QWidget* parent, const QString& name, const QRect& rect, const QColor& border,
                   const QColor& fill)
    : QWidget(parent), border_(border), fill_(fill) {
    setObjectName(name);
    // One spare pixel around the outline: on a screen scaled by a fraction (1.5) an edge drawn
    // on the widget's first row or column can fall outside its clip and vanish.
    setGeometry(rect.adjusted(-1, -1, 1, 1));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

// Takes the spare pixel off again. For a 100 x 40 rect the widget is 102 x 42 and shape is 100 x
// 40 at (1, 1). drawRect with a one-pixel pen covers one pixel more than the size it is given, so
// it gets 99 x 39 and the outline ends on the last filled row and column.
void ShapeBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect shape = rect().adjusted(1, 1, -1, -1);
    if (fill_.isValid()) painter.fillRect(shape, fill_);
    painter.setPen(border_);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(shape.adjusted(0, 0, -1, -1));
}

// Accepts the end points in any order, since normalized() sorts the corners, and stores them
// relative to the widget. From (10, 20) to (50, 20) the box starts at (9, 19), so from_ is (1, 1)
// and to_ is (41, 1). The spare pixel also makes a horizontal line's widget three pixels high.
LineShape::LineShape(QWidget* parent, const QString& name, QPoint from, QPoint to, const QColor& color)
    : QWidget(parent), color_(color) {
    setObjectName(name);
    const QRect box = QRect(from, to).normalized().adjusted(-1, -1, 1, 1);  // spare pixel, as above
    setGeometry(box);
    from_ = from - box.topLeft();
    to_ = to - box.topLeft();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void LineShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_);
    painter.drawLine(from_, to_);
}

// The parent owns the returned widget. The rectangle does not grow with the text and both scroll
// bars are off, so lines that do not fit are cut off: a longer text needs a taller rect.
QPlainTextEdit* MakeHelpText(QWidget* parent, const QString& name, const QRect& rect,
                             const QString& text, const QColor& color) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(rect);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setReadOnly(true);
    // Must follow setReadOnly(true), which sets interaction flags of its own and would make the
    // text selectable by mouse again.
    edit->setTextInteractionFlags(Qt::NoTextInteraction);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Qt's default document margin would indent the text from the left edge of rect, out of line
    // with the underlines drawn at the same x.
    edit->document()->setDocumentMargin(0);
    // The paragraph sits on the window's grey: no white box behind it.
    QPalette palette = edit->palette();
    // The colour is copied once, so a later change of the parent's background does not reach this
    // paragraph.
    palette.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
    palette.setColor(QPalette::Text, color);
    edit->setPalette(palette);
    // The viewport is the part under the mouse, so the cursor is set there and not on the edit
    // itself.
    edit->viewport()->setCursor(Qt::ArrowCursor);
    edit->setPlainText(text);
    return edit;
}

namespace {

// These paragraphs are shown in fixed rectangles in the constructor below; after changing a text,
// check that it still fits its height.
const QString kHelp1 = QStringLiteral(
    "Click the \"Select Videos for Main Video Playlists\" button to create your primary playlists.  "
    "These lists should include your favorite videos located on any storage device (hard disk, "
    "CD-ROM, etc.).");
const QString kHelp2 = QStringLiteral(
    "Click the \"Select Videos for Backup Video Playlist\" button to select the videos to play in "
    "case a video on your primary list is not available (i.e. the CD-ROM is not inserted).");
const QString kHelp3 = QStringLiteral(
    "Within the box labeled \"Options\", check the \"Audio\" box if you want sound to play along "
    "with your videos.  Check the \"Randomize Videos\" box if you want the videos to play back in "
    "random order.");
const QString kHelpMonitors = QStringLiteral(
    "With more than one monitor, the \"Monitors\" list tells what they show:  \"Primary only\" plays on "
    "the primary monitor alone, \"Each its own clips\" plays the video group on every monitor, each in its "
    "own order, and \"The same clip on all\" plays one video on all of them at once.");
const QString kQuittingNote = QStringLiteral(
    "When playing videos in Window mode, you can exit Cinelume by moving the mouse or pressing any "
    "key.  In Full Screen mode, you must click the mouse, press the escape key, or press the space "
    "bar to exit.  While in Preview mode, remember not to move the mouse until you are ready to "
    "exit.");
// Shown in a message box, not in a paragraph of the dialog, so its length does not affect the
// layout.
const QString kNetworkNotice = QStringLiteral(
    "Attention Network Users:\r\n"
    "Network warning messages and messages from other users can result in conflicts with ALL types "
    "of screen savers.  If you are experiencing such conflicts, you may need to disable these "
    "'pop-up' messages.  Typically, messaging can be disabled via the Network icon within the "
    "Control Panel.");

// Put together on each call, so kMakerWebAddress is read while a dialog is being built and not
// during static initialisation.
QString DriversNote() {
    return QStringLiteral("CINELUME supports Microsoft's Video for Windows (.AVI) and Apple "
                          "Computer's QuickTime (.MOV) video file formats.") +
           QStringLiteral(" These drivers are required in order to play videos.") +
           QStringLiteral(" The software video drivers may be downloaded from our web site: ") +
           kMakerWebAddress;
}

}  // namespace

// boxes is kept by reference and must outlive the dialog, because the network button uses it on
// each click.
FrmHelp::FrmHelp(MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), boxes_(boxes) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral(" Cinelume General Help "));
    ApplyFormLook(this);
    // The monitors paragraph follows the options paragraph; what lies below it moves down by
    // its height and gap, and the window grows as much.
    constexpr double kMonitorsTop = 3570;
    constexpr double kMonitorsHeight = 660;
    // The monitors paragraph ends at 3570 + 660 = 4230 twips, and with the gap of 180 the quitting
    // heading starts at 4410. Its unshifted top is 3660, so kBelow is 750 and the window is 5445 +
    // 750 = 6195 twips high. Anything added below the paragraph must include kBelow.
    constexpr double kBelow = kMonitorsTop + kMonitorsHeight + 180 - 3660;
    setFixedSize(TwipsSize(8730, 5445 + kBelow));

    MakeHelpText(this, QStringLiteral("txtHelp1_6"), TwipsRect(105, 510, 2745, 225),
                 QStringLiteral("Required Software Drivers"), kHeadingBlue);
    // The underline lies at the heading's bottom edge: 510 + 225 = 735. It is created after the
    // heading so that it stays on top where the two widgets overlap.
    new LineShape(this, QStringLiteral("Line1"), TwipsPoint(105, 735),
                  TwipsPoint(2350, 735), kHeadingBlue);
    QPlainTextEdit* drivers = MakeHelpText(this, QStringLiteral("txtHelp1_5"), TwipsRect(135, 825, 8520, 675), {});
    MakeHelpText(this, QStringLiteral("txtHelp1_7"), TwipsRect(105, 1665, 2745, 225), QStringLiteral("Setup"),
                 kHeadingBlue);
    new LineShape(this, QStringLiteral("Line3"), TwipsPoint(105, 1890),
                  TwipsPoint(630, 1890), kHeadingBlue);
    MakeHelpText(this, QStringLiteral("txtHelp1_1"), TwipsRect(105, 1980, 8520, 435), kHelp1);
    MakeHelpText(this, QStringLiteral("txtHelp1_2"), TwipsRect(105, 2505, 8520, 435), kHelp2);
    MakeHelpText(this, QStringLiteral("txtHelp1_3"), TwipsRect(105, 3030, 8520, 450), kHelp3);
    MakeHelpText(this, QStringLiteral("txtHelpMonitors"), TwipsRect(105, kMonitorsTop, 8520, kMonitorsHeight),
                 kHelpMonitors);
    MakeHelpText(this, QStringLiteral("txtHelp1_0"), TwipsRect(105, 3660 + kBelow, 1695, 225),
                 QStringLiteral("Quitting Cinelume"), kHeadingBlue);
    new LineShape(this, QStringLiteral("Line2"), TwipsPoint(105, 3885 + kBelow),
                  TwipsPoint(1770, 3885 + kBelow), kHeadingBlue);
    QPlainTextEdit* quitting =
        MakeHelpText(this, QStringLiteral("Text3"), TwipsRect(105, 3975 + kBelow, 8520, 645), {});

    // Frames both buttons, which span 2835 to 5925 twips inside its 2745 to 6000. No fill is
    // passed, so the dialog's grey shows through.
    new ShapeBox(this, QStringLiteral("Shape1"), TwipsRect(2745, 4725 + kBelow, 3255, 600), kHeadingBlue);
    auto* command1 = new QPushButton(QStringLiteral("&Return"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setGeometry(TwipsRect(2835, 4815 + kBelow, 1515, 435));
    auto* network = new QPushButton(QStringLiteral("Network Users"), this);
    network->setObjectName(QStringLiteral("cmdNetwork"));
    network->setGeometry(TwipsRect(4410, 4815 + kBelow, 1515, 435));
    // No default button: Enter presses nothing here.
    command1->setAutoDefault(false);
    network->setAutoDefault(false);
    // accept() does not go through reject(), which does nothing in this class; without this
    // connection the user could not close the window.
    connect(command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(network, &QPushButton::clicked, this, &FrmHelp::cmdNetwork_Click);

    CenterForm(this);
    drivers->setPlainText(DriversNote());
    quitting->setPlainText(kQuittingNote);
}

// The notice has only an OK button, so the result of Show is not needed.
void FrmHelp::cmdNetwork_Click() {
    boxes_.Show(HandleOf(this), MessageIcon::Information, MessageButtons::Ok, kProductName, kNetworkNotice);
}

}  // namespace cl
