// The player run.
//
// Flow of control. The run's owner calls Start() once: it chooses the playlist (probing the
// group's first clip, falling back on the backup playlist), reads the display mode, sound,
// random and password settings, prepares the device and starts the first clip. From then on
// everything arrives from frmVideo and the device: Timer2 ticks call PollPlayback(), Timer1's
// tick hides the backup notice, mouse and key input call MouseMoved() or LeaveSaver(), and the
// device's Done notice is queued onto the event loop and calls HandleClipEnd(), so that it
// never runs inside a device command. HandleClipEnd() starts the next clip (PlayNextClip),
// repeats a single clip, or takes an early stop as a request to leave. LeaveSaver() asks the
// password prompt when protection is on; the dialogs are modal and keep the event loop
// running, so ticks and Done notices (and even a second LeaveSaver from an early stop) run
// behind them.
//
// Run states (RunState) and their transitions, all made through SetState():
//
//   Starting        Start() is choosing the playlist and opening the first clip (input can
//                   arrive while it waits, and is handled as in Playing).
//                   -> Playing        the first clip opened
//                   -> Held           it cannot be opened, in a protected saver
//                   -> Leaving        a stop message: no usable playlist, or a clip that
//                                     cannot be opened in an unprotected saver or a preview
//   Playing         clips follow each other; input or an early stop calls LeaveSaver().
//                   -> AskingPassword protection is on
//                   -> Ended          protection is off: the device is closed, QuitPlayer
//                   -> Held / Leaving a clip cannot be opened (as from Starting)
//   AskingPassword  a password dialog is open; clips go on behind it, and a clip that goes
//                   missing meanwhile leaves its message held for later.
//                   -> Playing        cancelled, timed out, wrong, or a dialog that could
//                                     not be opened (Restore or Recovery)
//                   -> Held           the same, with a missing clip's message held
//                   -> Leaving        correct, and a held message is shown
//                   -> Ended          correct: the device is closed, QuitPlayer
//   Held            a protected saver's clip is missing: nothing plays, the screen stays
//                   black and grabbed, and the stop message waits for the password.
//                   -> AskingPassword input
//   Leaving         a stop message is up; every entry point returns at once.
//                   -> Ended          the message is answered: QuitPlayer
//   Ended           QuitPlayer has run, or the run was ended from outside (End()); nothing
//                   touches the device, the view or the prompt any more.
//
// Ownership. The player owns the sequencer (and with it the run's copy of the playlist) and
// the run's settings; the device, the window, the prompt and the boxes belong to the run and
// are used through references. QuitPlayer is the run's: it closes frmVideo in a preview or
// ends the program, and the device is gone afterwards.

#include "player/player.h"

#include "platform/cursor_display.h"
#include "platform/message_boxes.h"
#include "platform/video_device.h"
#include "playlists/playlist_files.h"
#include "store/display.h"
#include "store/settings.h"

namespace cl {
namespace {

// A password dialog that could not be opened: LeaveSaver goes to Recovery.
struct PromptFailed {};

bool TransitionAllowed(RunState from, RunState to) {
    switch (from) {
    case RunState::Starting:
        return to == RunState::Playing || to == RunState::Held || to == RunState::Leaving ||
               to == RunState::AskingPassword || to == RunState::Ended;
    case RunState::Playing:
        return to == RunState::AskingPassword || to == RunState::Held || to == RunState::Leaving ||
               to == RunState::Ended;
    case RunState::AskingPassword:
        return to != RunState::Starting;
    case RunState::Held:
        return to == RunState::AskingPassword;
    case RunState::Leaving:
        return to == RunState::Ended;
    case RunState::Ended:
        return false;
    }
    return false;
}

PlayMode PlayModeFor(ModeWord word) { return word == ModeWord::Fullscreen ? PlayMode::Fullscreen : PlayMode::Window; }

}  // namespace

void HideCursorForRun(CursorDisplay& cursor) {
    int count = cursor.ShowCursor(false);
    while (count >= -1) count = cursor.ShowCursor(false);
    while (count < -1) count = cursor.ShowCursor(true);
}

ModeWord ModeWordFor(const QString& displayMode, const QString& fileName) {
    // A QuickTime clip always plays in a window: the full-screen mode is the AVI driver's.
    if (displayMode == kDisplayWindow || ClipExtension(fileName) == QLatin1String("mov")) return ModeWord::Window;
    if (displayMode == kDisplayFullscreen) return ModeWord::Fullscreen;
    return ModeWord::None;
}

Player::Player(PlayerServices services) : s_(std::move(services)), sequencer_(s_.playlists, s_.device) {
    QObject::connect(&s_.device, &VideoDevice::Done, &context_,
                     [this](int code) { HandleClipEnd(code); }, Qt::QueuedConnection);
    QObject::connect(&s_.device, &VideoDevice::FrameSizeChanged, &context_,
                     [this](QSize frameSize) { FrameSizeChanged(frameSize); });
    QObject::connect(&s_.device, &VideoDevice::InputBetweenClips, &context_, [this] { LeaveSaver(); });
}

void Player::SetState(RunState next) {
    // A transition the table above does not list is a fault of the player; the state still
    // moves on, so that a way out is never blocked.
    Q_ASSERT_X(TransitionAllowed(state_, next) || state_ == next, "Player::SetState", "transition not listed");
    state_ = next;
}

bool Player::ClipsGoOn() const {
    return state_ == RunState::Starting || state_ == RunState::Playing || state_ == RunState::AskingPassword;
}

bool Player::Start() {
    const Sequencer::Choice choice = sequencer_.ChoosePlaylist(s_.settings.ReadThemeSetting());
    if (choice != Sequencer::Choice::Ok) {
        Fatal(sequencer_.FatalStopMessage(choice));
        return false;
    }
    if (sequencer_.FirstClipStatus() == Sequencer::kBackupPlaylist) {
        s_.view.SetBackupNoticeVisible(true);
        s_.view.SetBackupTimerEnabled(true);
    }
    displayMode_ = s_.settings.ReadDefaultVideo();
    audioFlag_ = s_.settings.ReadAudioSetting();
    sequencer_.SetRandom(s_.settings.ReadRandomSetting());
    SetupPlayer();
    ReadPasswordGate();
    sequencer_.SeedFromClock();
    PlayNextClip();
    return !Ended();
}

void Player::SetupPlayer() { s_.device.SetSilent(audioFlag_ != 1); }

void Player::ReadPasswordGate() {
    // The run's plan says whether it is the gate (SharedState::gatesHere).
    protectFlag_ = s_.shared.gatesHere ? s_.settings.ReadProtectSetting() : 0;
    if (protectFlag_ != 1) return;
    storedPassword_ = s_.settings.ReadPasswordSetting();
    // Window-manager shortcuts must not switch away from a protected saver.
    s_.view.HoldInputGrab();
}

void Player::PlayNextClip() {
    if (!ClipsGoOn()) return;
    sequencer_.ChooseNextClip();
    const QString clip = sequencer_.CurrentClip();
    if (!OpenClipOnDevice(s_.device, clip)) {
        ClipCannotOpen();
        return;
    }
    if (state_ == RunState::Starting) SetState(RunState::Playing);
    s_.view.ShowSaverWindow();
    if (!ClipsGoOn()) return;
    modeWord_ = ModeWordFor(displayMode_, clip);
    if (modeWord_ == ModeWord::Window) LayOutClip();
    clipLength_ = s_.device.Length();
    if (sequencer_.LastIndex() == 0 && modeWord_ == ModeWord::Window) {
        // A single clip in a window stays open and repeats through its Done notice.
        s_.device.Play(PlayMode::Window, true);
        return;
    }
    playState_ = PlayState::Playing;
    s_.device.Play(PlayModeFor(modeWord_), false);
    s_.view.Yield();
    if (!ClipsGoOn()) return;
    s_.view.Yield();
}

void Player::StartGroupAgain() {
    if (state_ != RunState::Playing) return;
    // The stopped clip's Done notice is queued: it comes while the new clip plays and is let be.
    s_.device.Stop();
    s_.device.Close();
    s_.device.SetDisplayWindow(nullptr);
    playState_ = PlayState::Empty;
    sequencer_.Rewind();
    PlayNextClip();
}

void Player::ClipCannotOpen() {
    if (GuardsTheDesktop()) {
        HoldMissingClipMessage();
        return;
    }
    Fatal(sequencer_.MissingClipStopMessage());
}

void Player::LayOutClip() {
    const QSize frameSize = s_.device.FrameSize();
    s_.device.SetDisplayWindow(s_.view.DisplayArea());
    PlaceDisplayArea(frameSize);
}

void Player::PlaceDisplayArea(QSize frameSize) {
    const QSize screen = s_.view.ScreenSizePixels();
    s_.view.PlaceDisplayArea(QRect((screen.width() - frameSize.width()) / 2,
                                   (screen.height() - frameSize.height()) / 2, frameSize.width(),
                                   frameSize.height()));
}

void Player::FrameSizeChanged(QSize frameSize) {
    if (!ClipsGoOn() || modeWord_ != ModeWord::Window) return;
    PlaceDisplayArea(frameSize);
}

void Player::ScreenResized() {
    if (!ClipsGoOn() || modeWord_ != ModeWord::Window) return;
    PlaceDisplayArea(s_.device.FrameSize());
}

void Player::PollPlayback() {
    if (!ClipsGoOn()) return;
    if (playState_ != PlayState::Playing || s_.device.Mode() != VideoDevice::kModeStopped) return;
    playState_ = PlayState::StartNext;
    HandleClipEnd(0);
}

void Player::HandleClipEnd(int /*notifyCode*/) {
    if (!ClipsGoOn() || s_.device.Mode() != VideoDevice::kModeStopped) return;
    if (clipLength_ != s_.device.Position()) {
        // Stopped before its end: in full screen the device stops on a click, Escape or space.
        LeaveSaver();
        if (!ClipsGoOn()) return;
    }
    if (sequencer_.LastIndex() >= 1 || modeWord_ == ModeWord::Fullscreen) {
        s_.device.Stop();
        s_.device.Close();
        s_.device.SetDisplayWindow(nullptr);
        PlayNextClip();
        return;
    }
    s_.device.Rewind();
    s_.device.Play(PlayMode::Window, true);
}

void Player::BackupTimerTick() {
    if (state_ == RunState::Leaving || state_ == RunState::Ended) return;
    s_.view.SetBackupNoticeVisible(false);
    s_.view.SetBackupTimerEnabled(false);
}

void Player::MouseMoved() {
    if (state_ != RunState::Playing && state_ != RunState::Held) return;
    if (displayMode_ == kDisplayFullscreen) return;
    // The screen position counts, not the event's: a move event under a still pointer (a
    // window opening or closing) ends nothing.
    if (s_.cursor.GetCursorPos() == s_.shared.cursorBaseline) return;
    LeaveSaver();
}

bool Player::PlayingFullscreen() const {
    return ClipsGoOn() && modeWord_ == ModeWord::Fullscreen && playState_ == PlayState::Playing &&
           s_.device.Mode() == VideoDevice::kModePlaying;
}

void Player::StopFullscreenClip() {
    if (PlayingFullscreen()) s_.device.Stop();
}

void Player::LeaveSaver() {
    if (state_ == RunState::Leaving || state_ == RunState::Ended) return;
    const RunState before = state_;
    bool cursorShown = false;
    try {
        s_.view.SetInputEnabled(false);
        s_.cursor.ShowCursor(true);
        cursorShown = true;
        if (protectFlag_ == 1 && !AskForPassword(cursorShown)) return;
        if (heldMessage_) {
            ShowStopMessage(*heldMessage_);
            if (state_ == RunState::Ended) return;  // ended from outside behind the box
        }
        s_.device.Close();
        QuitPlayer();
    } catch (...) {
        Recovery(cursorShown, before);
    }
}

bool Player::AskForPassword(bool& cursorShown) {
    SetState(RunState::AskingPassword);
    const std::optional<PasswordResult> result = s_.prompt.AskPassword(storedPassword_);
    if (state_ != RunState::AskingPassword) return false;  // the run ended behind the dialog
    if (!result) throw PromptFailed{};
    // Only an explicit "correct" lets the saver end.
    if (*result == PasswordResult::Correct) return true;
    if (*result == PasswordResult::Wrong) {
        const bool shown = s_.prompt.ShowIncorrectPassword();
        if (state_ != RunState::AskingPassword) return false;
        if (!shown) throw PromptFailed{};
    }
    Restore(cursorShown);
    return false;
}

void Player::Restore(bool& cursorShown) {
    SetState(!heldMessage_ ? RunState::Playing : RunState::Held);
    s_.view.MakeTopmost();
    s_.view.MakeSystemModal();
    s_.cursor.ShowCursor(false);
    cursorShown = false;
    s_.view.SetInputEnabled(true);
}

void Player::Recovery(bool cursorShown, RunState before) {
    try {
        if (state_ == RunState::Leaving || state_ == RunState::Ended) return;
        if (before == RunState::AskingPassword) {
            // The dialog of an outer request is still open: raising and grabbing the saver now
            // would hide it from the user. That request restores the saver when its dialog
            // closes; only the cursor count is put back here.
            if (cursorShown) s_.cursor.ShowCursor(false);
            return;
        }
        SetState(!heldMessage_ ? RunState::Playing : RunState::Held);
        s_.view.SetInputEnabled(true);
        s_.view.MakeTopmost();
        s_.view.MakeSystemModal();
        if (cursorShown) s_.cursor.ShowCursor(false);
    } catch (...) {
        // Errors of the exit routine are absorbed; the saver goes on.
    }
}

void Player::QuitPlayer() {
    SetState(RunState::Ended);
    if (s_.quitPlayer) s_.quitPlayer();
}

void Player::Fatal(const StopMessage& message) {
    s_.cursor.ShowCursor(true);
    ShowStopMessage(message);
    if (state_ != RunState::Ended) QuitPlayer();
}

void Player::ShowStopMessage(const StopMessage& message) {
    SetState(RunState::Leaving);
    s_.view.ReleaseInputGrab();
    s_.boxes.ShowStop(s_.view.MessageParent(), kPlayerTitle, StopMessageText(message), message);
}

bool Player::GuardsTheDesktop() const { return protectFlag_ == 1 && s_.shared.previewFlag != 1; }

void Player::HoldMissingClipMessage() {
    // A protected saver must not end without its password when its clips go missing (a disc
    // taken out): its message would give the desktop away. The screen stays black behind the
    // grab, and the message is shown once the password has been given.
    heldMessage_ = sequencer_.MissingClipStopMessage();
    playState_ = PlayState::Empty;
    modeWord_ = ModeWord::None;
    s_.device.Close();
    s_.device.SetDisplayWindow(nullptr);
    s_.view.ShowSaverWindow();
    // Behind an open dialog the state stays; the dialog's end restores to Held.
    if (state_ != RunState::AskingPassword) SetState(RunState::Held);
}

}  // namespace cl
