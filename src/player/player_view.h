#pragma once
// What the player's rules ask of the player window frmVideo. The window implements it; the
// rules never ask a widget for its state, and never end the run through it: the way out is
// the run's QuitPlayer (PlayerServices).

#include <QRect>
#include <QSize>

#include "platform/window_handle.h"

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
    virtual WindowHandle* DisplayArea() = 0;                // picVideo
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
    virtual WindowHandle* MessageParent() = 0;              // parent of the player's boxes
    virtual void Yield() = 0;                               // let pending events run
};

}  // namespace cl
