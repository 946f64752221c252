#include "app/frm_video.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <utility>

#include "platform/output_covers.h"
#include "platform/qt_window_handle.h"
#include "platform/session_platform.h"
#include "platform/twips.h"
#include "platform/video_output.h"
#include "platform/wayland_shortcuts.h"
#include "platform/window_look.h"
#include "platform/x_window_size.h"
#include "player/player.h"
#include "store/display.h"

namespace cl {
namespace {

const QString kBackupNotice = QStringLiteral(
    "First video from selected video group is unavailable! Switching to backup playlist.");
constexpr int kExposeWaitMs = 2000;

QScreen* PrimaryScreen() { return QGuiApplication::primaryScreen(); }

QLabel* MakeBackupNotice(QWidget* parent) {
    auto* label = new QLabel(kBackupNotice, parent);
    label->setObjectName(QStringLiteral("LblSwitchToBackup"));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::yellow);
    label->setPalette(palette);
    label->setAutoFillBackground(false);  // transparent over the black screen
    label->setFont(MsSansSerif(12));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFocusPolicy(Qt::NoFocus);
    label->setMouseTracking(true);
    label->hide();
    return label;
}

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

QTimer* MakeTimer(const QString& name, int interval, QObject* parent) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(interval);
    return timer;
}

}  // namespace

FrmVideo::FrmVideo(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picVideo(new QWidget(this)),
      LblSwitchToBackup(MakeBackupNotice(this)),
      Timer1(MakeTimer(QStringLiteral("Timer1"), kTimer1Interval, this)),
      Timer2(MakeTimer(QStringLiteral("Timer2"), kTimer2Interval, this)),
      wayland_(IsWayland()) {
    setObjectName(QStringLiteral("frmVideo"));
    PaintBlack(this);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);

    picVideo->setObjectName(QStringLiteral("picVideo"));
    PaintBlack(picVideo);
    picVideo->setFocusPolicy(Qt::StrongFocus);
    picVideo->setMouseTracking(true);
    // libmpv draws into picVideo's own X window; it is shown now and never hidden, only moved.
    // (Frames painted through the render API need none.)
    if (RunVideoOutput() == VideoOutput::X11) picVideo->setAttribute(Qt::WA_NativeWindow);
    picVideo->setGeometry(0, 0, 1, 1);
    picVideo->show();
    picVideo->installEventFilter(this);
    LblSwitchToBackup->installEventFilter(this);

    connect(Timer1, &QTimer::timeout, this, &FrmVideo::Timer1Tick);
    connect(Timer2, &QTimer::timeout, this, &FrmVideo::Timer2Tick);
    Timer2->start();

    CoverDesktop();
    if (wayland_) {
        covers_ = std::make_unique<OutputCovers>(this);
        connect(covers_.get(), &OutputCovers::PrimaryChanged, this, &FrmVideo::FollowPrimaryOutput);
    } else if (QScreen* screen = PrimaryScreen()) {
        connect(screen, &QScreen::virtualGeometryChanged, this, &FrmVideo::CoverDesktop);
    }
}

FrmVideo::~FrmVideo() {
    player_ = nullptr;
    inhibitor_.reset();
    covers_.reset();
}

void FrmVideo::CoverDesktop() {
    if (Embedded()) return;
    QScreen* screen = PrimaryScreen();
    if (screen == nullptr) return;
    if (wayland_) {
        // The primary output alone; the compositor sizes the full-screen window to it.
        desktop_ = screen->geometry();
        setScreen(screen);
    } else {
        // Set by hand: without a window manager a full-screen Qt window stays 640 x 480.
        desktop_ = screen->virtualGeometry();
    }
    setGeometry(desktop_);
    LblSwitchToBackup->setGeometry(TwipsRect(4590, 0, 5010, 780).translated(PrimaryOrigin()));
}

void FrmVideo::FollowPrimaryOutput() {
    // The output frmVideo was full screen on went away: it moves to the new primary output
    // (whose cover goes), and the clip is centred there.
    CoverDesktop();
    if (shown_ && !closing_) {
        hide();
        showFullScreen();
        activateWindow();
        picVideo->setFocus();
    }
    if (player_ != nullptr) player_->ScreenResized();
}

QPoint FrmVideo::PrimaryOrigin() const {
    if (Embedded()) return QPoint();
    QScreen* screen = PrimaryScreen();
    return screen != nullptr ? screen->geometry().topLeft() - desktop_.topLeft() : QPoint();
}

void FrmVideo::Timer1Tick() {
    if (player_ != nullptr) player_->BackupTimerTick();
}

void FrmVideo::Timer2Tick() {
    if (Embedded()) FollowHostWindow();
    if (player_ != nullptr) player_->PollPlayback();
}

bool FrmVideo::EmbedInto(quint32 hostWindow) {
    const std::optional<QSize> size = XWindowSize(hostWindow);
    if (!size) return false;
    hostWindow_ = hostWindow;
    QWindow* host = QWindow::fromWinId(hostWindow);
    winId();  // the native window must exist before it can be reparented
    windowHandle()->setParent(host);
    desktop_ = QRect(QPoint(), *size);
    setGeometry(desktop_);
    // The host's window is the screen, and the 240-line picture fills it: the notice needs a
    // native window of its own to show above the video's.
    LblSwitchToBackup->setAttribute(Qt::WA_NativeWindow);
    LblSwitchToBackup->setGeometry(0, 0, size->width(), LblSwitchToBackup->height());
    return true;
}

void FrmVideo::FollowHostWindow() {
    const std::optional<QSize> size = XWindowSize(hostWindow_);
    if (!size) {
        emit HostWindowLost();
        return;
    }
    if (*size == desktop_.size()) return;
    desktop_.setSize(*size);
    setGeometry(desktop_);
    LblSwitchToBackup->setGeometry(0, 0, size->width(), LblSwitchToBackup->height());
    if (messageText_ != nullptr) messageText_->setGeometry(rect());
    if (player_ != nullptr) player_->ScreenResized();
}

void FrmVideo::ShowMessageText(const QString& text) {
    ShowSaverWindow();  // a message before the first clip finds frmVideo not shown yet
    if (messageText_ == nullptr) {
        messageText_ = new QLabel(this);
        messageText_->setObjectName(QStringLiteral("lblHostedMessage"));
        QPalette palette = messageText_->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        messageText_->setPalette(palette);
        messageText_->setFont(MsSansSerif(10));
        messageText_->setWordWrap(true);
        messageText_->setAlignment(Qt::AlignCenter);
        messageText_->setMargin(16);
        // Above the video's native window, which may fill frmVideo in the 240-line look.
        PaintBlack(messageText_);
        if (RunVideoOutput() == VideoOutput::X11) messageText_->setAttribute(Qt::WA_NativeWindow);
    }
    messageText_->setText(text);
    messageText_->setGeometry(rect());
    messageText_->show();
    messageText_->raise();
}

void FrmVideo::NotePointerEntered(QEvent* event) {
    if (!wayland_ || pointerSeen_ || event->type() != QEvent::Enter) return;
    pointerSeen_ = true;
    emit PointerFirstSeen(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
}

bool FrmVideo::HandleInput(QEvent* event) {
    NotePointerEntered(event);
    // Events of the construction arrive before player_ is set: only input may look at it.
    if (!IsUserInput(event->type())) return false;
    if (Embedded()) return true;  // the host's input: it decides when the saver ends
    if (inputHeld_) return true;  // what a dialog inside leaves (a Shift, a click beside it)
    if (player_ != nullptr && player_->PlayingFullscreen()) return HandleFullscreenInput(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:  // any key, a modifier alone included
        if (player_ != nullptr) player_->LeaveSaver();
        return true;
    case QEvent::MouseMove:
        if (player_ != nullptr) player_->MouseMoved();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:  // releases end nothing
        return true;
    default:
        return false;
    }
}

bool FrmVideo::HandleFullscreenInput(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        player_->StopFullscreenClip();
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Space) player_->StopFullscreenClip();
        return true;
    }
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        return true;  // the driver ignores everything else
    default:
        return false;
    }
}

bool FrmVideo::event(QEvent* event) {
    // A compositor keeps one full-screen window per output: the device's 240-line window takes
    // that from frmVideo, which asks again once it has the keyboard back.
    if (wayland_ && event->type() == QEvent::WindowActivate && shown_ && !closing_ && !isFullScreen())
        showFullScreen();
    return HandleInput(event) || QWidget::event(event);
}

bool FrmVideo::eventFilter(QObject* watched, QEvent* event) {
    const bool mine = watched == picVideo || watched == LblSwitchToBackup || qobject_cast<CoverWindow*>(watched) != nullptr;
    if (mine && HandleInput(event)) return true;
    return QWidget::eventFilter(watched, event);
}

void FrmVideo::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // A close request from outside (a window manager) is a request to leave the saver, and
    // passes the password gate like any other.
    event->ignore();
    QTimer::singleShot(0, this, [this] {
        if (player_ != nullptr) player_->LeaveSaver();
    });
}

void FrmVideo::CloseWindow() {
    if (closing_) return;
    closing_ = true;
    Timer1->stop();
    Timer2->stop();
    ReleaseInputGrab();
    if (beforeClose_) std::exchange(beforeClose_, {})();
    close();
    emit Closed();
}

void FrmVideo::SetBackupNoticeVisible(bool visible) {
    LblSwitchToBackup->setVisible(visible);
    if (visible) LblSwitchToBackup->raise();
}

void FrmVideo::SetBackupTimerEnabled(bool enabled) {
    if (enabled)
        Timer1->start();
    else
        Timer1->stop();
}

void FrmVideo::ShowSaverWindow() {
    if (shown_ || closing_) return;
    shown_ = true;
    if (Embedded()) {
        show();
        WaitUntilExposed();
        return;
    }
    CoverDesktop();
    if (wayland_) {
        // Full screen: a compositor tiles other windows with a title bar, wherever they ask to be.
        showFullScreen();
        KeepComposited(this);
        covers_->Show();
    } else {
        show();
    }
    raise();
    activateWindow();
    picVideo->setFocus();
    WaitUntilExposed();
    InhibitShortcutsIfWanted();
}

void FrmVideo::WaitUntilExposed() {
    // The device must not draw into picVideo before it is mapped. Input waits meanwhile.
    const QDeadlineTimer deadline(kExposeWaitMs);
    auto exposed = [](QWidget* widget) {
        const QWidget* native = widget->testAttribute(Qt::WA_NativeWindow) ? widget : widget->window();
        return native->windowHandle() != nullptr && native->windowHandle()->isExposed();
    };
    while (!(exposed(this) && exposed(picVideo)) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(2);
    }
}

void FrmVideo::PlaceDisplayArea(const QRect& pixels) {
    QRect area = pixels.translated(PrimaryOrigin());
    // A native window of no size is unmapped by Qt, which libmpv would take for its own.
    area.setSize(area.size().expandedTo(QSize(1, 1)));
    picVideo->setGeometry(area);
}

QSize FrmVideo::ScreenSizePixels() const {
    if (Embedded()) return desktop_.size();
    QScreen* screen = PrimaryScreen();
    return screen != nullptr ? screen->geometry().size() : size();
}

QWidget* FrmVideo::KeyboardWindow() {
    QWindow* focus = QGuiApplication::focusWindow();
    if (covers_ && focus != nullptr) {
        for (CoverWindow* cover : covers_->Windows())
            if (cover->windowHandle() == focus) return cover;
    }
    return this;
}

void FrmVideo::SetInputEnabled(bool enabled) {
    if (wayland_) {
        // The password dialogs are children of these windows there and must stay enabled: the
        // windows' own input is dropped instead.
        inputHeld_ = !enabled;
    } else {
        setEnabled(enabled);
    }
    if (!enabled) return;
    picVideo->setFocus();
    InhibitShortcutsIfWanted();
}

void FrmVideo::MakeTopmost() {
    raise();
    activateWindow();
}

void FrmVideo::MakeSystemModal() {
    shortcutsHeld_ = true;
    InhibitShortcutsIfWanted();
}

void FrmVideo::HoldInputGrab() {
    shortcutsHeld_ = true;
    InhibitShortcutsIfWanted();
}

void FrmVideo::ReleaseInputGrab() {
    shortcutsHeld_ = false;
    inhibitor_.reset();
}

void FrmVideo::InhibitShortcutsIfWanted() {
    // No Wayland client can grab: the compositor is asked to hold its own key bindings back
    // while a window of the program has the keyboard, the password dialogs' included.
    if (wayland_ && shortcutsHeld_ && !closing_ && !inhibitor_) inhibitor_ = ShortcutsInhibitor::Create();
}

void FrmVideo::Yield() { QCoreApplication::processEvents(); }

WindowHandle* FrmVideo::DisplayArea() { return HandleOf(picVideo); }

WindowHandle* FrmVideo::MessageParent() { return HandleOf(this); }

}  // namespace cl
