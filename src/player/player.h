#pragma once
// The player run: the start-up of a saver run (playlist, settings, device, first clip), the
// clip loop (PlayNextClip, PollPlayback, HandleClipEnd) and the way out (the movement test,
// LeaveSaver with Restore and Recovery). The run's state and its transitions are told at the
// head of player.cpp.

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

#include "password/password_prompt.h"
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
    // QuitPlayer: the only way out of the player. The run that owns it decides what it means
    // (the end of a preview or of the program); the player touches nothing after calling it.
    std::function<void()> quitPlayer;
};

enum class RunState { Starting, Playing, AskingPassword, Held, Leaving, Ended };

// The word a clip is played with, which also tells whether it is laid out centred in
// picVideo ("window"), played in the 240-line full screen, or given no word at all (an
// unknown display mode: the device's own window).
enum class ModeWord { None, Window, Fullscreen };
ModeWord ModeWordFor(const QString& displayMode, const QString& fileName);

// How the clip now playing was started: by the play command, whose end only the poll sees
// (Playing, then StartNext once seen), or with a completion notice (Empty).
enum class PlayState { Empty, Playing, StartNext };

// Brings the cursor display count to exactly -1 from any start (the saver hides the pointer).
void HideCursorForRun(CursorDisplay& cursor);

class Player {
public:
    explicit Player(PlayerServices services);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Chooses the playlist, reads the settings, prepares the device and starts the first clip.
    // Returns false when the run ended through QuitPlayer.
    bool Start();

    void PlayNextClip();
    void PollPlayback();                 // Timer2 tick, every 500 ms
    void HandleClipEnd(int notifyCode);  // the device's Done notice, or PollPlayback
    void BackupTimerTick();              // Timer1 tick: hides the backup notice
    void ScreenResized();                // the screen (a host's window) changed its size
    // The host asks for a fresh start (xsecurelock's reset as its prompt closes): the clip now
    // playing stops and the group starts again with the clip a run starts with. Nothing happens
    // unless clips are playing.
    void StartGroupAgain();

    // Input of frmVideo, picVideo and the shown notice.
    void MouseMoved();                   // the movement test
    void LeaveSaver();

    // Whether a clip now plays in 240-line full screen, where input belongs to the video
    // driver (with the saver's grab it reaches frmVideo instead of the device's window).
    bool PlayingFullscreen() const;
    // The driver's answer to a click, Escape or space in full screen: the clip stops before
    // its end, which the clip-end handling takes as a request to leave.
    void StopFullscreenClip();

    // The run is ended from outside (a signal): nothing is touched from now on.
    void End() { state_ = RunState::Ended; }

    RunState State() const { return state_; }
    bool Ended() const { return state_ == RunState::Ended; }
    PlayState ClipPlayState() const { return playState_; }
    ModeWord ClipModeWord() const { return modeWord_; }
    const QString& DisplayMode() const { return displayMode_; }
    int ProtectFlag() const { return protectFlag_; }
    const Sequencer& sequencer() const { return sequencer_; }
    Sequencer& sequencer() { return sequencer_; }

private:
    void SetState(RunState next);
    bool ClipsGoOn() const;  // clips play and end (also behind a password dialog)
    void SetupPlayer();
    void ReadPasswordGate();
    void LayOutClip();
    void PlaceDisplayArea(QSize frameSize);
    void FrameSizeChanged(QSize frameSize);  // the device learnt the size only after Open
    void ClipCannotOpen();
    void QuitPlayer();
    void Fatal(const StopMessage& message);
    void ShowStopMessage(const StopMessage& message);  // the grab goes; the run is ending
    bool GuardsTheDesktop() const;                 // a protected saver run, not a preview
    void HoldMissingClipMessage();
    // true: leave; false: the saver goes on (restored, or the run ended behind the dialog).
    // Throws when a dialog could not be opened.
    bool AskForPassword(bool& cursorShown);
    void Restore(bool& cursorShown);
    void Recovery(bool cursorShown, RunState before);

    PlayerServices s_;
    Sequencer sequencer_;
    QObject context_;  // owns the device connections
    RunState state_ = RunState::Starting;

    // The settings of the run.
    QString displayMode_;
    int audioFlag_ = 1;
    int protectFlag_ = 0;
    QByteArray storedPassword_;

    // The clip now open.
    ModeWord modeWord_ = ModeWord::None;
    PlayState playState_ = PlayState::Empty;
    qint32 clipLength_ = 0;

    std::optional<StopMessage> heldMessage_;  // a missing clip's stop message, waiting for the password
};

}  // namespace cl
