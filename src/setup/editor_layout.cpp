/*
 * Builds the controls of the main and the backup playlist editor at fixed positions given in twips
 * (1/1440 inch). BuildEditorWindow sets up the window's look and then fills it box by box; each
 * step creates its widgets as children of the window and stores those needed later in
 * EditorControls. The small helpers above the boxes give each kind of control its common settings.
 * The keyboard order and the window size come last because they work on the finished controls.
 * Both editors share the code, with kind choosing the names, texts and positions that differ.
 */
#include "setup/editor_layout.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "platform/twips.h"
#include "platform/window_look.h"
#include "setup/editor_widgets.h"

namespace cl {
namespace {

void Place(QWidget* widget, const char* name, double left, double top, double width, double height) {
    PlaceControl(widget, QLatin1String(name), TwipsRect(left, top, width, height));
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, double l, double t, double w, double h) {
    auto* label = new QLabel(text, parent);
    Place(label, name, l, t, w, h);
    // A QLabel centres its text vertically by default, which would move captions down in boxes
    // taller than one line.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A box title: dark blue, a little larger, on the grey background.
QLabel* Heading(QWidget* parent, const char* name, const QString& text, double l, double t, double w, double h) {
    QLabel* label = Label(parent, name, text, l, t, w, h);
    // The desktop's sans-serif runs wider than the design's font: shrink a title to its box.
    QFont font = MsSansSerif(9.75);
    // Set before the measuring below, because bold text is wider.
    font.setBold(true);
    // The size falls in quarter points from 9.75 until the text fits or 7 is reached, so a very
    // long title can still be cut off. The label needs its final width by now, which is why Label
    // places it first.
    while (font.pointSizeF() > 7 && QFontMetrics(font).horizontalAdvance(text) > label->width())
        font.setPointSizeF(font.pointSizeF() - 0.25);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kEditorBlue);
    label->setPalette(palette);
    return label;
}

void Shape(QWidget* parent, const char* name, QColor color, double l, double t, double w, double h) {
    auto* shape = new ShapeFrame(color, parent);
    Place(shape, name, l, t, w, h);
    // Sent behind its siblings, or the filled frame would cover the heading and any other control
    // made before it.
    shape->lower();
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, double l, double t, double w, double h) {
    auto* button = new QPushButton(text, parent);
    Place(button, name, l, t, w, h);
    // Buttons in a QDialog are auto-default from the start, and a focused one would take Enter
    // away from Done, the default button set in BuildBox5.
    button->setAutoDefault(false);
    return button;
}

QListWidget* List(QWidget* parent, const char* name, double l, double t, double w, double h) {
    auto* list = new QListWidget(parent);
    Place(list, name, l, t, w, h);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the view measure one row and use its height for all of them, which keeps long
    // directories quick. It requires that rows do not differ in height.
    list->setUniformItemSizes(true);
    return list;
}

// A borderless grey text box that serves as a caption (still in the keyboard order).
QLineEdit* CaptionBox(QWidget* parent, const char* name, const QString& text, double l, double t, double w, double h) {
    auto* box = new QLineEdit(text, parent);
    Place(box, name, l, t, w, h);
    box->setReadOnly(true);
    box->setFrame(false);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, kEditorGrey);
    box->setPalette(palette);
    // Shows the caption from its beginning even if the text is wider than the box.
    box->setCursorPosition(0);
    return box;
}

void SetWindowFrame(QDialog* window, EditorKind kind) {
    const bool main = kind == EditorKind::Main;
    window->setObjectName(main ? QStringLiteral("frmMainSetup") : QStringLiteral("frmBackupSetup"));
    window->setWindowTitle(main ? QStringLiteral(" Main Video Playlists - Cinelume")
                                : QStringLiteral(" Backup Video Playlist - Cinelume"));
    // Fixed single border, no control menu, no minimize or maximize button.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, kEditorGrey);
    palette.setColor(QPalette::Button, kEditorGrey);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    // Font and palette are set while the window is still empty; the controls made later inherit
    // them unless they set their own.
    window->setFont(MsSansSerif(8.25));
}

// The window keeps its design size, but never cuts off a control.
void FixSize(QDialog* window, double width, double height) {
    QSize size = TwipsSize(width, height);
    // Hidden children are left out of this rectangle. That covers the wait notice, its bar and its
    // Cancel button, which lie within the area of the other controls anyway.
    const QRect used = window->childrenRect();
    // QRect::right() is the last pixel inside, hence the + 1. Taking the positions below as they
    // stand, the main window's lblGroup ends at 9570 and lstMain at 6810, so 9480 by 6795 grows to
    // about 9675 by 6915 twips. The backup window grows in width alone, as 7080 already leaves
    // room below.
    size = size.expandedTo(QSize(used.right() + 1 + TwipsToPixelsX(105), used.bottom() + 1 + TwipsToPixelsY(105)));
    window->setFixedSize(size);
}

void BuildBox1(QDialog* w, EditorKind kind, EditorControls& c) {
    const bool main = kind == EditorKind::Main;
    if (main)
        Heading(w, "lblNum1", QStringLiteral("#1 Select an AVI or MOV video"), 210, 45, 4125, 345);
    else
        Heading(w, "lblNum1", QStringLiteral("#1 Select an AVI or MOV video"), 210, 45, 3945, 270);
    // Names are tied to the kind of editor: "Shape2" frames this box in the main editor but box 3
    // in the backup one, and "Label2" differs in the same way. Code that finds a control by name
    // has to know which window it is in.
    Shape(w, main ? "Shape2" : "Shape1", Qt::black, 210, 315, 4110, 3585);
    Label(w, main ? "Label2" : "Label3", QStringLiteral("File Name:"), 315, 420, 1140, 240);
    c.File1 = List(w, "File1", 315, 630, 1635, 2370);
    // Rows stay in the order in which they are added, so whoever fills the list decides the order.
    c.File1->setSortingEnabled(false);
    if (main)
        Label(w, "Label4", QStringLiteral("Directories:"), 2205, 420, 1215, 240);
    else
        Label(w, "Label6", QStringLiteral("Directories:"), 2205, 420, 1230, 195);
    c.Dir1 = List(w, "Dir1", 2205, 630, 1965, 2505);
    Label(w, "Label5", QStringLiteral("Drives:"), 2205, 3255, 750, 240);
    c.Drive1 = new QComboBox(w);
    Place(c.Drive1, "Drive1", 2205, 3465, 1965, 315);
    c.cmdCopy = Button(w, "cmdCopy", QStringLiteral("Copy &Video"), 315, 3360, 1695, 435);
}

void BuildBox2(QDialog* w, EditorKind kind, EditorControls& c) {
    const bool main = kind == EditorKind::Main;
    Heading(w, "lblNum2", QStringLiteral("#2 Preview video (optional)"), 4620, main ? 45 : 50, 3735, 345);
    auto* picture = new QFrame(w);
    picture->setFrameStyle(QFrame::Box | QFrame::Plain);
    picture->setLineWidth(1);
    c.Picture1 = picture;
    // The design lets the Preview button and the media bar lie over the picture's lower part;
    // the video draws into a window of its own that would hide them, so the area ends above.
    const double previewTop = main ? 3240 : 3255;
    // The 60 twips are the gap above the Preview button. In the main editor the height is 3240 -
    // 60 - 315 = 2865, so the picture ends at 3180; in the backup editor it ends at 3195.
    Place(c.Picture1, "Picture1", 4620, 315, 4725, previewTop - 60 - 315);
    c.Picture1->setAutoFillBackground(true);
    c.Picture1->setFocusPolicy(Qt::NoFocus);
    c.Picture1->setAttribute(Qt::WA_TransparentForMouseEvents);  // takes no input
    if (main)
        c.cmdPreview = Button(w, "cmdPreview", QStringLiteral("&Preview"), 4635, 3240, 1200, 300);
    else
        c.cmdPreview = Button(w, "cmdPreview", QStringLiteral("&Preview"), 4635, 3255, 1180, 315);
    c.MMControl1 = new MediaBar(w);
    if (main)
        c.MMControl1->setGeometry(TwipsRect(4635, 3540, 1200, 345));
    else
        c.MMControl1->setGeometry(TwipsRect(4620, 3555, 1200, 345));
    // Made after the picture, so it is stacked above it; Qt puts later siblings on top.
    c.PictureCopy = new WaitNotice(w);
    const double noticeLeft = main ? 5760 : 5880;
    const double noticeTop = main ? 1155 : 1215;
    const double noticeWidth = 2370;
    const double noticeHeight = 1605;
    c.PictureCopy->setGeometry(TwipsRect(noticeLeft, noticeTop, noticeWidth, noticeHeight));
    c.PictureCopy->hide();
    // While a copy runs: its progress right under the notice, and Cancel below the preview area
    // beside the media bar.
    c.prgCopy = new QProgressBar(w);
    // Still inside the picture's area: in the main editor the bar starts at 1155 + 1605 + 30 =
    // 2790 and ends at 3060, before the picture's end at 3180.
    Place(c.prgCopy, "prgCopy", noticeLeft, noticeTop + noticeHeight + 30, noticeWidth, 270);
    c.prgCopy->hide();
    const double cancelWidth = 1140;
    // Centred under the notice: in the main editor the left edge is 5760 + (2370 - 1140) / 2 =
    // 6375, clear of the media bar, which ends at 5835. The top at 3270 lies below the picture in
    // both editors.
    c.cmdCancelCopy = Button(w, "cmdCancelCopy", QStringLiteral("Cancel"), noticeLeft + (noticeWidth - cancelWidth) / 2,
                             3270, cancelWidth, 345);
    c.cmdCancelCopy->setAutoDefault(true);  // Enter presses it while it has the focus
    c.cmdCancelCopy->hide();
}

// Either way c.lstTheme becomes the group list, though the backup editor names the widget
// "lstGroup". cmdThemes is set for the main editor alone, so code shared by both must not count on
// it.
void BuildBox3(QDialog* w, EditorKind kind, EditorControls& c) {
    if (kind == EditorKind::Main) {
        Heading(w, "lblNum3", QStringLiteral("#3 Select or create a video group"), 210, 4035, 3795, 330);
        Shape(w, "Shape3", Qt::black, 210, 4305, 4110, 1275);
        CaptionBox(w, "Text1", QStringLiteral("Select a group:"), 315, 4410, 1380, 285);
        c.lstTheme = List(w, "lstTheme", 2310, 4410, 1800, 1005);
        c.cmdThemes = Button(w, "cmdThemes", QStringLiteral("Add/Delete &Groups"), 315, 4830, 1800, 540);
        return;
    }
    Heading(w, "Label1", QStringLiteral("#3 Backup video group"), 210, 4050, 3240, 270);
    Shape(w, "Shape2", Qt::black, 210, 4305, 4110, 1275);
    QLabel* note = Label(w, "Label2", QStringLiteral("All videos will be stored in the 'backup' video group."), 315,
                         4410, 2220, 1065);
    note->setWordWrap(true);
    c.lstTheme = List(w, "lstGroup", 2730, 4410, 1275, 1005);
}

void BuildBox4(QDialog* w, EditorKind kind, EditorControls& c) {
    const bool main = kind == EditorKind::Main;
    if (main) {
        Heading(w, "lblNum4", QStringLiteral("#4 Add or remove videos for group"), 4620, 4035, 3600, 345);
        // Starts without text, so Heading has nothing to shrink and the label keeps the full 9.75
        // points; a text set later is not measured again. The backup editor does not set this
        // member.
        c.lblGroup = Heading(w, "lblGroup", QString(), 8295, 4035, 1275, 345);
    } else {
        Heading(w, "lblNum3", QStringLiteral("#4 Add or remove videos for group backup"), 4620, 4050, 4950, 270);
    }
    const double h = main ? 330 : 345;
    c.cmdAdd = Button(w, "cmdAdd", QStringLiteral("&Add Video"), 4620, 4305, 1260, h);
    c.cmdAll = Button(w, "cmdAll", QStringLiteral("A&dd All"), 5880, 4305, 945, h);
    c.cmdRemove = Button(w, "cmdRemove", QStringLiteral("&Remove Video"), 6825, 4305, 1440, h);
    c.cmdClear = Button(w, "cmdClear", QStringLiteral("Clear &List"), 8250, 4305, 1140, h);
    c.lstMain = List(w, "lstMain", 4620, main ? 4635 : 4620, 4770, 2175);
    // List switches this bar off; here it comes back so that entries wider than the list can be
    // read.
    c.lstMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Fixed black on white, whatever colours the desktop's theme gives to lists.
    QPalette palette = c.lstMain->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    c.lstMain->setPalette(palette);
}

void BuildBox5(QDialog* w, EditorKind kind, EditorControls& c) {
    const bool main = kind == EditorKind::Main;
    if (main)
        Heading(w, "Label1", QStringLiteral("#5 Select Done, Help or Cancel"), 210, 5880, 3690, 330);
    else
        Heading(w, "Label4", QStringLiteral("#5 Select Done, Help or Cancel"), 210, 5895, 3690, 225);
    Shape(w, main ? "Shape1" : "Shape3", kEditorBlue, 210, 6150, 4110, 645);
    c.cmdExit = Button(w, main ? "cmdExit" : "cmdExit2", QStringLiteral("&Done"), 315, 6255, 1200, 435);
    c.cmdHelp = Button(w, main ? "cmdHelp" : "cmdHelp2", QStringLiteral("&Help"), 1680, 6255, 1185, 435);
    c.cmdCancel = Button(w, main ? "cmdCancel" : "cmdCancel2", QStringLiteral("&Cancel"), 3015, 6255, 1200, 435);
    // Enter presses Done as long as no auto-default button has the focus; of those made by Button,
    // that is cmdCancelCopy alone.
    c.cmdExit->setDefault(true);
}

// The Tab key follows this list rather than the order of creation, which Qt would use otherwise. A
// control added to a box needs its place here too. cmdCancelCopy is left out of the chain.
void SetKeyboardOrder(QDialog* w, EditorKind kind, const EditorControls& c) {
    QList<QWidget*> order;
    order << c.Drive1 << c.Dir1 << c.File1 << c.cmdPreview << c.MMControl1->Prev() << c.MMControl1->Play()
          << c.MMControl1->Stop() << c.cmdAdd << c.cmdRemove << c.cmdClear << c.lstMain;
    if (kind == EditorKind::Main) {
        // Text1 has no member in EditorControls, so it is found by the name that BuildBox3 gave
        // it. Renaming it there means renaming it here.
        order << c.cmdCopy << c.cmdExit << c.cmdCancel << c.cmdAll << c.lstTheme << c.cmdThemes
              << w->findChild<QLineEdit*>(QStringLiteral("Text1")) << c.cmdHelp;
    } else {
        order << c.cmdAll << c.cmdExit << c.cmdCopy << c.lstTheme << c.cmdHelp << c.cmdCancel;
    }
    // Links neighbours from front to back. The sequence matters: each call moves the second widget
    // to directly behind the first, so the first must already be in its place.
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace

// The window owns the widgets through Qt's parent relation. The returned EditorControls just
// points to them and must not be used after the window is gone.
EditorControls BuildEditorWindow(QDialog* window, EditorKind kind) {
    SetWindowFrame(window, kind);
    EditorControls c;
    BuildBox1(window, kind, c);
    BuildBox2(window, kind, c);
    BuildBox3(window, kind, c);
    BuildBox4(window, kind, c);
    BuildBox5(window, kind, c);
    SetKeyboardOrder(window, kind, c);
    // Comes after all the boxes, because FixSize measures the children that exist at the time of
    // the call.
    if (kind == EditorKind::Main)
        FixSize(window, 9480, 6795);
    else
        FixSize(window, 9600, 7080);
    return c;
}

}  // namespace cl
