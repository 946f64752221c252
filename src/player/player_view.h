#pragma once
// What the player's rules ask of the player window frmVideo. The window implements it; the
// rules never ask a widget for its state.

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace cl {

class PlayerView {
public:
    virtual ~PlayerView() = default;
    virtual void SetBackupNoticeVisible(bool visible) = 0;  // LblSwitchToBackup
    virtual void SetBackupTimerEnabled(bool enabled) = 0;   // Timer1, 10 s
    // Puts frmVideo on the screen (black, covering the desktop) if it is not shown yet. Called
    // before the first clip's picture goes to the screen: the device must draw into a window
    // that is already mapped, and its full-screen window must come above frmVideo.
    virtual void ShowSaverWindow() = 0;
    virtual QWidget* DisplayArea() = 0;                     // picVideo
    // picVideo's geometry in pixels, relative to the top-left corner of the primary screen.
    virtual void PlaceDisplayArea(const QRect& pixels) = 0;
    virtual QSize ScreenSizePixels() const = 0;             // the primary screen
    virtual void SetInputEnabled(bool enabled) = 0;         // enable or disable frmVideo
    virtual void MakeTopmost() = 0;                         // SetWindowPos(HWND_TOPMOST)
    // SetSysModalWindow: from now on frmVideo holds the keyboard and pointer grab while it is
    // shown and enabled, and keeps trying while it cannot have it.
    virtual void MakeSystemModal() = 0;
    // The grab of a password-protected run: the same hold, from the start of the run.
    virtual void HoldInputGrab() = 0;
    // Gives up every keyboard and pointer grab of the program (before a fatal message, so
    // that its box can be answered).
    virtual void ReleaseInputGrab() = 0;
    virtual QWidget* MessageParent() = 0;                   // parent of the player's boxes
    virtual void Yield() = 0;                               // let pending events run
    // Closes frmVideo in a preview, otherwise ends the program. The rules stop at once after it.
    virtual void QuitPlayer() = 0;
};

enum class PasswordResult { NotAnswered = 0, Correct = 1, Cancelled = 2, Wrong = 3 };

// The enter-password dialog and the incorrect-password notice as the gate sees them.
class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    // Opens frmEnterPass modally against the stored password. Returns nothing when the dialog
    // could not be opened (for instance because it is already open).
    virtual std::optional<PasswordResult> AskPassword(const QByteArray& storedPassword) = 0;
    // Opens frmError modally; false when it could not be opened.
    virtual bool ShowIncorrectPassword() = 0;
};

}  // namespace cl
