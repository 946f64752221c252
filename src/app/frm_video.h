#pragma once
// The player window frmVideo: a black, frameless, stays-on-top window over the whole virtual
// desktop, holding the video area picVideo, the backup notice and the two timers. On Wayland,
// where a window covers one output, it is full screen on the primary output and a black cover
// window fills each other one (OutputCovers); input on any of them is frmVideo's. It turns
// its input and timer ticks into calls on the Player and does what the Player asks of it. It
// never ends a run itself: the run that owns it closes it (CloseWindow).

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "player/player_view.h"

class QLabel;

namespace cl {

class OutputCovers;
class Player;
class ShortcutsInhibitor;

class FrmVideo : public QWidget, public PlayerView {
    Q_OBJECT
public:
    static constexpr int kTimer1Interval = 10000;  // the backup notice shows this long
    static constexpr int kTimer2Interval = 500;    // the playback poll

    explicit FrmVideo(QWidget* parent = nullptr);
    ~FrmVideo() override;

    // The covers of the other outputs (Wayland only; nullptr on X11).
    OutputCovers* Covers() const { return covers_.get(); }
    // True while a protected run on Wayland asks the compositor to hold its shortcuts back.
    bool InhibitsShortcuts() const { return inhibitor_ != nullptr; }
    // The window of the run that has the keyboard: frmVideo, or on Wayland the cover of the
    // output the compositor gave the keyboard to. The password dialogs are drawn inside it there.
    QWidget* KeyboardWindow();

    void SetPlayer(Player* player) { player_ = player; }

    // Runs once, just before the window closes (the device ends there).
    void SetBeforeClose(std::function<void()> beforeClose) { beforeClose_ = std::move(beforeClose); }
    // Closes the window for good (a WM's close request only asks to leave the saver).
    void CloseWindow();
    // Plays inside a host's window instead of covering the desktop: frmVideo becomes a child
    // of that X window and fills it, follows its size, shows nothing else, takes no grab and
    // ends nothing on input. False when the window does not exist.
    bool EmbedInto(quint32 hostWindow);
    bool Embedded() const { return hostWindow_ != 0; }
    // Shows a stop message as text centred in frmVideo (inside a host no box can be answered).
    void ShowMessageText(const QString& text);
    bool IsShownSaver() const { return shown_; }

    void Timer1Tick();
    void Timer2Tick();

    QWidget* const picVideo;
    QLabel* const LblSwitchToBackup;
    QTimer* const Timer1;
    QTimer* const Timer2;

    // PlayerView. The gate of a protected run is this window's on Wayland only, where no
    // locker exists: there "system modal" and the run's grab ask the compositor to hold its
    // shortcuts back. On X11 the locker holds the grabs and asks for the password; this window
    // takes no grab.
    void SetBackupNoticeVisible(bool visible) override;
    void SetBackupTimerEnabled(bool enabled) override;
    void ShowSaverWindow() override;
    WindowHandle* DisplayArea() override;
    void PlaceDisplayArea(const QRect& pixels) override;
    QSize ScreenSizePixels() const override;
    void SetInputEnabled(bool enabled) override;
    void MakeTopmost() override;
    void MakeSystemModal() override;
    void HoldInputGrab() override;
    void ReleaseInputGrab() override;
    WindowHandle* MessageParent() override;
    void Yield() override;

signals:
    void Closed();
    // The host's window went away under a hosted run.
    void HostWindowLost();
    // Wayland tells a client where the pointer is only once it is over one of its windows:
    // the first time it enters one, at that global position.
    void PointerFirstSeen(QPoint globalPosition);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool HandleInput(QEvent* event);
    void NotePointerEntered(QEvent* event);
    void FollowPrimaryOutput();
    bool HandleFullscreenInput(QEvent* event);
    void CoverDesktop();
    QPoint PrimaryOrigin() const;  // the primary screen's corner in this window's coordinates
    void WaitUntilExposed();
    void FollowHostWindow();
    void InhibitShortcutsIfWanted();

    const bool wayland_;
    std::unique_ptr<OutputCovers> covers_;
    std::unique_ptr<ShortcutsInhibitor> inhibitor_;
    bool pointerSeen_ = false;
    // Input disabled on Wayland, where the password dialogs are children of these windows and
    // must stay enabled: the windows' own input is dropped instead.
    bool inputHeld_ = false;
    Player* player_ = nullptr;
    std::function<void()> beforeClose_;
    QRect desktop_;
    quint32 hostWindow_ = 0;
    QLabel* messageText_ = nullptr;
    bool shown_ = false;
    bool closing_ = false;
    bool shortcutsHeld_ = false;  // a protected Wayland run wants the compositor's shortcuts held back
};

}  // namespace cl
