#pragma once
// The player run: start-up steps 5 to 13, the clip loop (PlayNextClip, PollPlayback,
// HandleClipEnd) and the way out (movement test, LeaveSaver with Restore and Recovery).
//
// Flow of control: frmVideo forwards its timer ticks, the device's Done notice and the user's
// input here; these methods issue device commands and ask the view and the password prompt
// for what they need. Once QuitPlayer has been called every entry point does nothing.

#include <QByteArray>
#include <QPoint>
#include <QString>

#include "player/sequencer.h"
#include "player/player_view.h"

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

class Player {
public:
    explicit Player(PlayerServices services);

    // Steps 5 to 13. Returns false when the run ended through QuitPlayer.
    bool Start();

    void PlayNextClip();
    void PollPlayback();                 // Timer2 tick, every 500 ms
    void HandleClipEnd(int notifyCode);  // the device's Done notice, or PollPlayback
    void BackupTimerTick();              // Timer1 tick: hides the backup notice

    // Input of frmVideo, picVideo and the shown notice.
    void MouseMoved();                   // the movement test
    void LeaveSaver();

    bool Ended() const { return ended_; }
    int LeaveFlag() const { return leaveFlag_; }
    const QString& PlayState() const { return playState_; }
    const QString& ModeWord() const { return modeWord_; }
    const QString& DisplayMode() const { return displayMode_; }
    int ProtectFlag() const { return protectFlag_; }
    const Sequencer& sequencer() const { return sequencer_; }

private:
    void QuitPlayer();
    void Fatal(const QString& message);
    void Restore();
    void Recovery();
    bool OpenClip(const QString& fileName);

    PlayerServices s_;
    Sequencer sequencer_;
    QString displayMode_;
    int audioFlag_ = 1;
    int protectFlag_ = 0;
    QByteArray storedPassword_;
    QString modeWord_;
    QString playState_;
    QString clipExtension_;
    qint32 clipLength_ = 0;
    int leaveFlag_ = 0;
    bool ended_ = false;
};

}  // namespace cl
