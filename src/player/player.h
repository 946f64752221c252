#pragma once
// The player run: start-up steps 5 to 13, the clip loop (PlayNextClip, PollPlayback,
// HandleClipEnd) and the way out (movement test, LeaveSaver with Restore and Recovery).
//
// Flow of control: frmVideo forwards its timer ticks and the user's input here, the device's
// Done notice arrives queued; these methods issue device commands and ask the view and the
// password prompt for what they need. Once QuitPlayer has been called (or a fatal message is
// up) every entry point does nothing.

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>

#include "player/player_view.h"
#include "player/sequencer.h"

namespace cl {

class Settings;
class PlaylistFiles;
class VideoDevice;
class MessageBoxes;
class CursorDisplay;
struct SharedState;

struct PlayerServices {
    Settings& settings;
    PlaylistFiles& playlists;
    VideoDevice& device;
    PlayerView& view;
    MessageBoxes& boxes;
    CursorDisplay& cursor;
    SharedState& shared;
    PasswordPrompt& prompt;
};

inline const QString kPlayStatePlaying = QStringLiteral("Playing");
inline const QString kPlayStateStartNext = QStringLiteral("Start Next");
inline const QString kModeWordWindow = QStringLiteral("window");
inline const QString kModeWordFullscreen = QStringLiteral("fullscreen");

// Brings the cursor display count to exactly -1 from any start (the saver hides the pointer).
void HideCursorForRun(CursorDisplay& cursor);

// The mode word of a clip and whether it is laid out in picVideo, from the display mode and
// the clip's file name.
struct ClipLayout {
    QString modeWord;
    bool windowLayout = false;
};
ClipLayout LayoutFor(const QString& displayMode, const QString& fileName);

class Player {
public:
    explicit Player(PlayerServices services);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Steps 5 to 13. Returns false when the run ended through QuitPlayer.
    bool Start();

    void PlayNextClip();
    void PollPlayback();                 // Timer2 tick, every 500 ms
    void HandleClipEnd(int notifyCode);  // the device's Done notice, or PollPlayback
    void BackupTimerTick();              // Timer1 tick: hides the backup notice

    // Input of frmVideo, picVideo and the shown notice.
    void MouseMoved();                   // the movement test
    void LeaveSaver();

    // Whether a clip now plays in 240-line full screen, where input belongs to the video
    // driver (with the saver's grab it reaches frmVideo instead of the device's window).
    bool PlayingFullscreen() const;
    // The driver's answer to a click, Escape or space in full screen: the clip stops before
    // its end, which the clip-end handling takes as a request to leave.
    void StopFullscreenClip();

    // The run is ended from outside (a signal): every entry point does nothing from now on.
    void End() { ended_ = true; }

    bool Ended() const { return ended_; }
    int LeaveFlag() const { return leaveFlag_; }
    const QString& PlayState() const { return playState_; }
    const QString& ModeWord() const { return modeWord_; }
    const QString& DisplayMode() const { return displayMode_; }
    int ProtectFlag() const { return protectFlag_; }
    const Sequencer& sequencer() const { return sequencer_; }

private:
    bool Stopped() const { return ended_ || quitting_; }
    void SetupPlayer();
    void ReadPasswordGate();
    void LayOutClip();
    void PlaceDisplayArea(QSize frameSize);
    void FrameSizeChanged(QSize frameSize);  // the device learnt the size only after Open
    void QuitPlayer();
    void Fatal(const QString& message);
    void ShowStopMessage(const QString& message);  // the grab goes; the run is ending
    bool GuardsTheDesktop() const;                 // a protected saver run, not a preview
    void HoldMissingClipMessage();
    // true: leave; false: the saver goes on (restored, or the run ended behind the dialog).
    // Throws when a dialog could not be opened.
    bool AskForPassword(bool& cursorShown);
    void Restore(bool& cursorShown);
    void Recovery(bool cursorShown);

    PlayerServices s_;
    Sequencer sequencer_;
    QObject context_;  // owns the Done connection
    QString displayMode_;
    int audioFlag_ = 1;
    int protectFlag_ = 0;
    QByteArray storedPassword_;
    QString modeWord_;
    bool windowLayout_ = false;  // the current clip is shown centred in picVideo
    QString playState_;
    QString heldMessage_;  // a missing clip's message, held until the password is given
    qint32 clipLength_ = 0;
    int leaveFlag_ = 0;
    int openDialogs_ = 0;    // password dialogs of this player now open
    bool quitting_ = false;  // a fatal message is up: the run is ending
    bool ended_ = false;     // QuitPlayer has run
};

}  // namespace cl
