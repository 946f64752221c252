/*
 * Shows the program's options in a fixed-size window and carries them between the settings and the
 * controls. ReadSetupOptions() and SaveSetupOptions() translate between the settings and a plain
 * SetupOptions, and the window moves that struct into and out of its controls, so the translation
 * needs no window. The constructor builds the menu, the controls and the focus order first and
 * only then fills in the stored options. A preview saves the options and raises a flag in the
 * shared state while its callback runs. The other windows are run with exec() inside the click
 * handlers, so this one waits until they close.
 */
#include "setup/frm_setup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

#include "password/frm_password.h"
#include "platform/twips.h"
#include "platform/window_look.h"
#include "setup/frm_about.h"
#include "setup/frm_help.h"
#include "setup/frm_playlist_editor.h"
#include "store/display.h"
#include "store/settings.h"

// Resources of a static library must be registered by name, outside any namespace.
static void InitSetupResources() { Q_INIT_RESOURCE(cinelume); }

namespace cl {
namespace {

const QColor kTitleYellow(255, 255, 0);
const QColor kTitleBox(0, 0, 128);

// The two values match ReadSetupOptions(), which takes exactly 1 as on.
QByteArray OnOff(bool on) { return on ? QByteArrayLiteral("1") : QByteArrayLiteral("0"); }

// The entries of "cboMonitors", in the order of the setting's values.
const std::pair<MonitorsSetting, QString> kMonitorsChoices[] = {
    {MonitorsSetting::PrimaryOnly, QStringLiteral("Primary only")},
    {MonitorsSetting::EachOwnClips, QStringLiteral("Each its own clips")},
    {MonitorsSetting::SameClipOnAll, QStringLiteral("The same clip on all")},
};

// A picture box: draws its bitmap centred, scaled down only when it does not fit. Unlike a
// disabled QLabel it does not grey the bitmap out when disabled.
class PictureBox : public QWidget {
public:
    PictureBox(QWidget* parent, const QString& name, const QRect& rect, const QPixmap& pixmap)
        : QWidget(parent), pixmap_(pixmap) {
        setObjectName(name);
        setGeometry(rect);
        // Keeps the pictures out of the Tab order and of focus by click.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A bitmap that could not be loaded leaves the box empty.
        if (pixmap_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Counts in the widget's units and not in bitmap pixels: a bitmap 200 pixels wide with a
        // device pixel ratio of 2 is 100 wide here.
        QSize size = pixmap_.deviceIndependentSize().toSize();
        // In a box of 100 by 75, a bitmap of 200 by 100 shrinks to 100 by 50 and is drawn at (0,
        // 12); one of 50 by 50 keeps its size and is drawn at (25, 12). The local size hides the
        // method of that name, hence this->size().
        if (size.width() > width() || size.height() > height()) size.scale(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.drawPixmap(target, pixmap_);
    }

private:
    QPixmap pixmap_;
};

QLabel* MakeTitleLabel(QWidget* parent, const QString& name, const QRect& rect, const QString& text,
                       double pointSize) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(TimesNewRoman(pointSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kTitleYellow);
    label->setPalette(palette);
    // The label lies over the title box, whose colour has to show through behind the yellow text.
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    return label;
}

}  // namespace

SetupOptions ReadSetupOptions(const Settings& settings) {
    SetupOptions options;
    options.audio = settings.ReadAudioSetting() == 1;
    options.random = settings.ReadRandomSetting() == 1;
    options.fullScreen = settings.ReadDefaultVideo() == kDisplayFullscreen;
    options.protect = settings.ReadProtectSetting() == 1;
    options.monitors = settings.ReadMonitorsSetting();
    return options;
}

void SaveSetupOptions(const Settings& settings, const SetupOptions& options) {
    settings.WriteSetting("AUDIO STATUS", "AUDIO", OnOff(options.audio));
    settings.WriteSetting("RANDOMIZE", "RANDM", OnOff(options.random));
    settings.WriteSetting("PROTECT", "PW", OnOff(options.protect));
    // SetupOptions knows two display modes only, so a stored mode other than full screen is
    // replaced by the window mode on the first save.
    settings.WriteDriverSetting("DefaultVideo", (options.fullScreen ? kDisplayFullscreen : kDisplayWindow).toLatin1());
    if (settings.ReadMonitorsSetting() != options.monitors) settings.WriteMonitorsSetting(options.monitors);
}

void RunSetupPreview(const Settings& settings, SharedState& shared, const SetupOptions& options,
                     const std::function<void()>& runPreview) {
    // Saved first, so that a preview that reads the settings finds what the controls show. The
    // options stay saved even if the preview fails.
    SaveSetupOptions(settings, options);
    // The preview runs without the password through the preview flag alone: protection is
    // never written off, so a preview that crashes or is killed cannot leave it off.
    shared.previewFlag = 1;
    // An empty runPreview throws std::bad_function_call when called and is absorbed like other
    // exceptions.
    try {
        runPreview();
    } catch (...) {
        // A failed preview must not leave the setup window stuck.
    }
    // Reached after success and after an exception alike, because the handler above swallows
    // everything. The flag goes to 0 and not back to an earlier value, so previews must not be
    // nested.
    shared.previewFlag = 0;
}

FrmSetup::FrmSetup(SetupServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), s_(std::move(services)) {
    // Must come before BuildControls(), which loads the film strip and the logo from these
    // resources.
    InitSetupResources();
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(kProductName);
    ApplyFormLook(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes its size from the menu bar and the client area together and cannot be
    // resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // BuildMenu() hangs the bar into layout(), so the layout has to exist by now.
    BuildMenu();
    // The design's area lies under the menu bar. Its height of 6405 twips counted the caption
    // and the menu bar as well (about 700 twips): without them the window ends a little below
    // its lowest control, as designed, instead of leaving an empty band under Exit.
    constexpr double kCaptionAndMenuTwips = 700;
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // Gives a height of 5705 twips. The lowest control, the logo, ends at 4410 + 1125 = 5535,
    // which leaves 170 twips below it.
    client->setFixedSize(TwipsSize(7485, 6405 - kCaptionAndMenuTwips));
    layout->addWidget(client);
    BuildControls(client);
    SetFocusOrder();
    // Works out the final size now; CenterForm() would otherwise centre a window that has not been
    // laid out yet.
    layout->activate();

    // Opening.
    CenterForm(this);
    // Keeps both title labels above the box and the film strips, whatever order they were created
    // in.
    lblName_->raise();
    lblScreenSaver_->raise();
    const SetupOptions options = ReadSetupOptions(s_.settings);
    chkAudio_->setChecked(options.audio);
    chkRandom_->setChecked(options.random);
    (options.fullScreen ? optDisplay1_ : optDisplay0_)->setChecked(true);
    chkPassword_->setChecked(options.protect);
    // Looked up by the stored value, so a row number need not equal the number of its setting.
    cboMonitors_->setCurrentIndex(cboMonitors_->findData(static_cast<int>(options.monitors)));
    // Takes nothing from the controls and runs at each opening, so the settings can be written to
    // even before the user saves.
    WriteFixedDriverOptions(s_.settings);
}

void FrmSetup::BuildMenu() {
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("mnuBar"));
    menuBar->setNativeMenuBar(false);  // keep the menu in the window on every desktop
    // The layout keeps the bar above its items, so positions inside the client area start below
    // the menu.
    layout()->setMenuBar(menuBar);

    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction* preview = file->addAction(QStringLiteral("Pre&view"));
    preview->setObjectName(QStringLiteral("mnuPreview"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuExit"));

    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction* notes = help->addAction(QStringLiteral("Help &Notes"));
    notes->setObjectName(QStringLiteral("mnuHelpNotes"));
    QAction* about = help->addAction(QStringLiteral("&About"));
    about->setObjectName(QStringLiteral("mnuAbout"));

    // Preview and Exit share their handlers with the buttons, so both ways save the options in the
    // same manner.
    connect(preview, &QAction::triggered, this, &FrmSetup::cmdPreview_Click);
    connect(exit, &QAction::triggered, this, &FrmSetup::cmdExitSetup_Click);
    connect(notes, &QAction::triggered, this, &FrmSetup::mnuHelpNotes_Click);
    connect(about, &QAction::triggered, this, &FrmSetup::mnuAbout_Click);
}

// Later siblings are stacked above earlier ones, so the order of creation matters where controls
// overlap. Positions are in twips and relative to the parent, which is the client area or the
// options frame.
void FrmSetup::BuildControls(QWidget* client) {
    // Title area: the box first, the labels drawn over it.
    new ShapeBox(client, QStringLiteral("Shape1"), TwipsRect(210, 90, 7080, 1275), Qt::black, kTitleBox);
    const QPixmap filmStrip(QStringLiteral(":/cinelume/filmstrip.png"));
    new PictureBox(client, QStringLiteral("Picture1_0"), TwipsRect(945, 420, 510, 510), filmStrip);
    new PictureBox(client, QStringLiteral("Picture1_1"), TwipsRect(5985, 420, 510, 510), filmStrip);
    // Created empty; ShowProductName() fills it when the window is shown or activated.
    lblName_ = MakeTitleLabel(client, QStringLiteral("lblName"), TwipsRect(0, 210, 7470, 555), {}, 24);
    lblScreenSaver_ = MakeTitleLabel(client, QStringLiteral("lblScreenSaver"), TwipsRect(0, 840, 7470, 375),
                                     QStringLiteral("THE  VIDEO SCREEN SAVER "), 12);

    cmdMainLibrary_ = PlaceControl(new QPushButton(QStringLiteral("Select Videos for &Main Video Playlists"), client),
                            QStringLiteral("cmdMainLibrary"), TwipsRect(1050, 1575, 5370, 405));
    cmdBackupLibrary_ = PlaceControl(new QPushButton(QStringLiteral("Select Videos for &Backup Video Playlist"), client),
                              QStringLiteral("cmdBackupLibrary"), TwipsRect(1050, 2205, 5370, 405));

    auto* frame = PlaceControl(new QGroupBox(QStringLiteral("Options"), client), QStringLiteral("FrameOptions"),
                        TwipsRect(210, 2730, 7080, 1365));
    // Relative to the frame: 210 + 210 puts its left edge at 420 in the client area, the same x as
    // "Randomize Videos", which is a child of the client area and not of the frame.
    chkAudio_ = PlaceControl(new QCheckBox(QStringLiteral("Audio"), frame), QStringLiteral("chkAudio"),
                      TwipsRect(210, 265, 855, 315));
    auto* label1 = PlaceControl(new QLabel(QStringLiteral("  Video Size  "), frame), QStringLiteral("Label1"),
                         TwipsRect(2940, 150, 1590, 255));
    label1->setFont(MsSansSerif(8.25));
    // The two radio buttons share the frame as parent, which makes them exclude each other.
    // Options() can therefore read "Full Screen" alone.
    optDisplay0_ = PlaceControl(new QRadioButton(QStringLiteral("Window"), frame), QStringLiteral("optDisplay_0"),
                         TwipsRect(2940, 400, 1065, 225));
    optDisplay1_ = PlaceControl(new QRadioButton(QStringLiteral("Full Screen"), frame), QStringLiteral("optDisplay_1"),
                         TwipsRect(2940, 630, 1605, 285));
    chkPassword_ = PlaceControl(new QCheckBox(QStringLiteral("Password Protect"), frame), QStringLiteral("chkPassword"),
                         TwipsRect(5130, 190, 1800, 255));
    cmdPassword_ = PlaceControl(new QPushButton(QStringLiteral("Set &Password"), frame), QStringLiteral("cmdPassword"),
                         TwipsRect(5145, 495, 1695, 390));
    // In the free lower band of the frame, under the display options, ending where "Set &Password" ends.
    auto* lblMonitors = PlaceControl(new QLabel(QStringLiteral("Monitors:"), frame), QStringLiteral("lblMonitors"),
                                     TwipsRect(2940, 990, 840, 270));
    // The right edge is 3780 + 3060 = 6840, equal to the 5145 + 1695 of "Set &Password". The top
    // at 960 clears "Full Screen", which ends at 630 + 285 = 915.
    cboMonitors_ = PlaceControl(new QComboBox(frame), QStringLiteral("cboMonitors"), TwipsRect(3780, 960, 3060, 330));
    // The number stored with each text is what the constructor searches for and Options() casts
    // back, so a new choice needs only a new entry in the table.
    for (const auto& [value, text] : kMonitorsChoices) cboMonitors_->addItem(text, static_cast<int>(value));
    lblMonitors->setBuddy(cboMonitors_);

    // Lies on the window over the lower left of the frame, drawn above it.
    chkRandom_ = PlaceControl(new QCheckBox(QStringLiteral("Randomize Videos"), client), QStringLiteral("chkRandom"),
                       TwipsRect(420, 3465, 1905, 315));
    chkRandom_->raise();

    auto* logo = new PictureBox(client, QStringLiteral("picQuellmarkLogo"), TwipsRect(3015, 4410, 1470, 1125),
                                QPixmap(QStringLiteral(":/cinelume/quellmark_logo.png")));
    // Disabled, so it takes no mouse input; PictureBox still paints it in full colour.
    logo->setEnabled(false);

    cmdPreview0_ = PlaceControl(new QPushButton(QStringLiteral("Pre&view"), client), QStringLiteral("cmdPreview_0"),
                         TwipsRect(5040, 4590, 1905, 390));
    cmdExitSetup_ = PlaceControl(new QPushButton(QStringLiteral("E&xit"), client), QStringLiteral("cmdExitSetup"),
                          TwipsRect(630, 4635, 1905, 750));

    connect(cmdMainLibrary_, &QPushButton::clicked, this, &FrmSetup::cmdMainLibrary_Click);
    connect(cmdBackupLibrary_, &QPushButton::clicked, this, &FrmSetup::cmdBackupLibrary_Click);
    connect(cmdPassword_, &QPushButton::clicked, this, &FrmSetup::cmdPassword_Click);
    connect(cmdPreview0_, &QPushButton::clicked, this, &FrmSetup::cmdPreview_Click);
    connect(cmdExitSetup_, &QPushButton::clicked, this, &FrmSetup::cmdExitSetup_Click);
}

// The list is the Tab order and differs from the layout: "Set &Password" comes before its check
// box, and "Randomize Videos" after Exit. A new control has to be added here too. Must run after
// BuildControls(), since the pointers are null until then.
void FrmSetup::SetFocusOrder() {
    const QList<QWidget*> order{cmdMainLibrary_, cmdBackupLibrary_, chkAudio_,     optDisplay0_,
                                optDisplay1_,    cmdPassword_,      chkPassword_,  cmdExitSetup_,
                                chkRandom_,      cmdPreview0_,      cboMonitors_};
    // Links neighbours pair by pair, so eleven controls need ten calls.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
    // The two display options are one stop of the order: Tab enters them at the selected one.
    optDisplay0_->installEventFilter(this);
    optDisplay1_->installEventFilter(this);
    cmdMainLibrary_->setFocus();
}

void FrmSetup::ShowProductName() { lblName_->setText(kProductName.toUpper()); }

// Both events go on to QDialog, and setting the same title twice changes nothing.
bool FrmSetup::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) ShowProductName();
    if (event->type() == QEvent::Show) ShowProductName();  // also without a window manager's activation
    return QDialog::event(event);
}

bool FrmSetup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && (watched == optDisplay0_ || watched == optDisplay1_)) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        auto* option = static_cast<QRadioButton*>(watched);
        QRadioButton* selected = option == optDisplay0_ ? optDisplay1_ : optDisplay0_;
        // Only arrival by Tab or Shift+Tab is redirected. A mouse click must reach the unselected
        // option, or it could not be chosen. With "Full Screen" selected, Tab from "Audio" arrives
        // at "Window" and moves on to "Full Screen".
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !option->isChecked() &&
            selected->isChecked()) {
            // Raises a new FocusIn for the selected option, which passes this filter because that
            // option is checked, so the redirection cannot loop.
            selected->setFocus(reason);
            // The focus has already moved on, so the unselected option must not handle the old
            // event.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

SetupOptions FrmSetup::Options() const {
    SetupOptions options;
    options.audio = chkAudio_->isChecked();
    options.random = chkRandom_->isChecked();
    options.fullScreen = optDisplay1_->isChecked();
    options.protect = chkPassword_->isChecked();
    // Reverses the cast to int made when the box was filled.
    options.monitors = static_cast<MonitorsSetting>(cboMonitors_->currentData().toInt());
    return options;
}

void FrmSetup::SaveSettings() { SaveSetupOptions(s_.settings, Options()); }

// Goes through the button, so Esc saves and closes with the result Accepted. click() does nothing
// on a disabled button, so disabling Exit would block this way out too.
void FrmSetup::reject() { cmdExitSetup_->click(); }

void FrmSetup::cmdExitSetup_Click() {
    SaveSettings();
    accept();
}

// Takes the options from the controls as they stand, so changes not saved so far are part of the
// preview. The window stays open.
void FrmSetup::cmdPreview_Click() { RunSetupPreview(s_.settings, s_.shared, Options(), s_.runPreview); }

void FrmSetup::cmdMainLibrary_Click() {
    // The editor gets a function and not a value, because the box may differ from the stored
    // setting until the options are saved. Capturing this is sound, since exec() returns and the
    // editor is gone before this window can be.
    FrmPlaylistEditor(EditorKind::Main, s_, [this] { return chkAudio_->isChecked(); }, this).exec();
}

void FrmSetup::cmdBackupLibrary_Click() {
    FrmPlaylistEditor(EditorKind::Backup, s_, [this] { return chkAudio_->isChecked(); }, this).exec();
}

void FrmSetup::cmdPassword_Click() { FrmPassword(s_.settings, s_.boxes, this).exec(); }

void FrmSetup::mnuHelpNotes_Click() { FrmHelp(s_.boxes, this).exec(); }

void FrmSetup::mnuAbout_Click() { FrmAbout(this).exec(); }

}  // namespace cl
