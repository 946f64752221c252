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
    // SetSysModalWindow: from now on nothing else of the desktop may take the input from
    // frmVideo while it is shown. Only a run that is its own gate asks for it (on Wayland, where
    // the compositor is asked to hold its shortcuts back); on X11 the locker holds the grabs.
    virtual void MakeSystemModal() = 0;
    // The same hold for a password-protected run, from the start of the run.
    virtual void HoldInputGrab() = 0;
    // Gives the hold up (before a fatal message, so that its box can be answered).
    virtual void ReleaseInputGrab() = 0;
    virtual WindowHandle* MessageParent() = 0;              // parent of the player's boxes
    virtual void Yield() = 0;                               // let pending events run
};

}  // namespace cl
