// The player run.
//
// Flow of control. The start-up object calls Start() once (steps 5 to 13: playlist, settings,
// device, first clip). From then on everything arrives from frmVideo: Timer2 ticks call
// PollPlayback(), Timer1's tick hides the backup notice, mouse and key input call MouseMoved()
// or LeaveSaver(); the device's Done notice is queued onto the event loop and calls
// HandleClipEnd(), so that it never runs inside a device command. HandleClipEnd() either
// starts the next clip (PlayNextClip), repeats a single clip, or treats an early stop as a
// request to leave. LeaveSaver() asks the password prompt when protection is on; its modal
// dialogs keep the event loop running, so ticks and Done notices (and even a second
// LeaveSaver from an early stop) run behind them.
//
// Ownership. The player owns the sequencer (and with it the run's copy of the playlist) and
// the run's settings; the device, the window, the prompt and the boxes belong to the
// start-up object and are used through references. The way out is QuitPlayer(): after it (or
// once a fatal message is up) every entry point returns at once, because the window and the
// device may be going away.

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

// Counts a password dialog as open while it runs.
class GateScope {
public:
    explicit GateScope(int& depth) : depth_(depth) { ++depth_; }
    ~GateScope() { --depth_; }
    GateScope(const GateScope&) = delete;
    GateScope& operator=(const GateScope&) = delete;

private:
    int& depth_;
};

}  // namespace

void HideCursorForRun(CursorDisplay& cursor) {
    int count = cursor.ShowCursor(false);
    while (count >= -1) count = cursor.ShowCursor(false);
    while (count < -1) count = cursor.ShowCursor(true);
}

ClipLayout LayoutFor(const QString& displayMode, const QString& fileName) {
    ClipLayout layout;
    if (displayMode == kDisplayFullscreen) layout.modeWord = kModeWordFullscreen;
    if (displayMode == kDisplayWindow || ClipExtension(fileName) == QLatin1String("mov")) {
        layout.windowLayout = true;
        layout.modeWord = kModeWordWindow;
    }
    return layout;
}

Player::Player(PlayerServices services) : s_(services), sequencer_(s_.playlists, s_.device) {
    QObject::connect(&s_.device, &VideoDevice::Done, &context_,
                     [this](int code) { HandleClipEnd(code); }, Qt::QueuedConnection);
    QObject::connect(&s_.device, &VideoDevice::FrameSizeChanged, &context_,
                     [this](QSize frameSize) { FrameSizeChanged(frameSize); });
    QObject::connect(&s_.device, &VideoDevice::InputBetweenClips, &context_, [this] { LeaveSaver(); });
}

bool Player::Start() {
    const Sequencer::Choice choice = sequencer_.ChoosePlaylist(s_.settings.ReadThemeSetting());
    if (choice != Sequencer::Choice::Ok) {
        Fatal(sequencer_.FatalMessage(choice));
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
    return !ended_;
}

void Player::SetupPlayer() {
    s_.device.SetShareable(false);
    s_.device.SetTimeFormat(VideoDevice::kTimeFormatFrames);
    s_.device.SetSilent(audioFlag_ != 1);
}

void Player::ReadPasswordGate() {
    protectFlag_ = s_.settings.ReadProtectSetting();
    if (protectFlag_ != 1) return;
    storedPassword_ = s_.settings.ReadPasswordSetting();
    // Window-manager shortcuts must not switch away from a protected saver.
    s_.view.HoldInputGrab();
}

void Player::PlayNextClip() {
    if (Stopped()) return;
    sequencer_.ChooseNextClip();
    const QString clip = sequencer_.CurrentClip();
    if (!OpenClipOnDevice(s_.device, clip)) {
        if (GuardsTheDesktop()) {
            HoldMissingClipMessage();
            return;
        }
        Fatal(sequencer_.MissingClipMessage());
        return;
    }
    s_.view.ShowSaverWindow();
    if (Stopped()) return;
    const ClipLayout layout = LayoutFor(displayMode_, clip);
    modeWord_ = layout.modeWord;
    windowLayout_ = layout.windowLayout;
    if (windowLayout_) LayOutClip();
    clipLength_ = s_.device.Length();
    if (sequencer_.LastIndex() == 0 && modeWord_ == kModeWordWindow) {
        // A single clip in a window stays open and repeats through its Done notice.
        s_.device.SetFrames(clipLength_);
        s_.device.SetNotify(true);
        s_.device.Play();
        return;
    }
    playState_ = kPlayStatePlaying;
    // The path is quoted so that paths with blanks name the device.
    s_.device.SendString(QStringLiteral("play \"%1\" %2").arg(clip, modeWord_));
    s_.view.Yield();
    if (Stopped()) return;
    s_.view.Yield();
}

void Player::LayOutClip() {
    const QSize frameSize = s_.device.WhereSource().size();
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
    if (Stopped() || !windowLayout_) return;
    PlaceDisplayArea(frameSize);
}

void Player::PollPlayback() {
    if (Stopped()) return;
    if (playState_ != kPlayStatePlaying || s_.device.Mode() != VideoDevice::kModeStopped) return;
    playState_ = kPlayStateStartNext;
    HandleClipEnd(0);
}

void Player::HandleClipEnd(int /*notifyCode*/) {
    if (Stopped() || s_.device.Mode() != VideoDevice::kModeStopped) return;
    if (clipLength_ != s_.device.Position()) {
        // Stopped before its end: in full screen the device stops on a click, Escape or space.
        LeaveSaver();
        if (Stopped() || leaveFlag_ == 1) return;
    }
    if (sequencer_.LastIndex() >= 1 || modeWord_ == kModeWordFullscreen) {
        s_.device.Stop();
        s_.device.Close();
        s_.device.SetDisplayWindow(nullptr);
        PlayNextClip();
        return;
    }
    s_.device.SetFrames(clipLength_);
    s_.device.Back();
    s_.device.SetNotify(true);
    s_.device.Play();
}

void Player::BackupTimerTick() {
    if (Stopped()) return;
    s_.view.SetBackupNoticeVisible(false);
    s_.view.SetBackupTimerEnabled(false);
}

void Player::MouseMoved() {
    if (Stopped() || displayMode_ == kDisplayFullscreen) return;
    // The screen position counts, not the event's: a move event under a still pointer (a
    // window opening or closing) ends nothing.
    if (s_.cursor.GetCursorPos() == s_.shared.cursorBaseline) return;
    LeaveSaver();
}

bool Player::PlayingFullscreen() const {
    return !Stopped() && modeWord_ == kModeWordFullscreen && playState_ == kPlayStatePlaying &&
           s_.device.Mode() == VideoDevice::kModePlaying;
}

void Player::StopFullscreenClip() {
    if (PlayingFullscreen()) s_.device.Stop();
}

void Player::LeaveSaver() {
    if (Stopped()) return;
    bool cursorShown = false;
    try {
        s_.view.SetInputEnabled(false);
        s_.cursor.ShowCursor(true);
        cursorShown = true;
        if (protectFlag_ == 1 && !AskForPassword(cursorShown)) return;
        if (Stopped()) return;
        if (!heldMessage_.isEmpty()) ShowStopMessage(heldMessage_);
        s_.device.Close();
        QuitPlayer();
        if (s_.shared.previewFlag == 1) leaveFlag_ = 1;
    } catch (...) {
        Recovery(cursorShown);
    }
}

bool Player::AskForPassword(bool& cursorShown) {
    std::optional<PasswordResult> result;
    {
        const GateScope scope(openDialogs_);
        result = s_.prompt.AskPassword(storedPassword_);
    }
    if (Stopped()) return false;  // the run ended behind the dialog
    if (!result) throw PromptFailed{};
    // Only an explicit "correct" lets the saver end.
    if (*result == PasswordResult::Correct) return true;
    if (*result == PasswordResult::Wrong) {
        bool shown = false;
        {
            const GateScope scope(openDialogs_);
            shown = s_.prompt.ShowIncorrectPassword();
        }
        if (Stopped()) return false;
        if (!shown) throw PromptFailed{};
    }
    Restore(cursorShown);
    return false;
}

void Player::Restore(bool& cursorShown) {
    s_.view.MakeTopmost();
    s_.view.MakeSystemModal();
    s_.cursor.ShowCursor(false);
    cursorShown = false;
    s_.view.SetInputEnabled(true);
}

void Player::Recovery(bool cursorShown) {
    try {
        if (openDialogs_ > 0) {
            // A password dialog of an outer request is still open: raising and grabbing the
            // saver now would hide the dialog from the user. That request restores the saver
            // when its dialog closes; only the cursor count is put back here.
            if (cursorShown) s_.cursor.ShowCursor(false);
            return;
        }
        s_.view.SetInputEnabled(true);
        s_.view.MakeTopmost();
        s_.view.MakeSystemModal();
        if (cursorShown) s_.cursor.ShowCursor(false);
    } catch (...) {
        // Errors of the exit routine are absorbed; the saver goes on.
    }
}

void Player::QuitPlayer() {
    ended_ = true;
    s_.view.QuitPlayer();
}

void Player::Fatal(const QString& message) {
    s_.cursor.ShowCursor(true);
    ShowStopMessage(message);
    QuitPlayer();
}

void Player::ShowStopMessage(const QString& message) {
    quitting_ = true;
    s_.view.ReleaseInputGrab();
    s_.boxes.Show(s_.view.MessageParent(), MessageIcon::Stop, MessageButtons::Ok, kPlayerTitle, message);
}

bool Player::GuardsTheDesktop() const { return protectFlag_ == 1 && s_.shared.previewFlag != 1; }

void Player::HoldMissingClipMessage() {
    // A protected saver must not end without its password when its clips go missing (a disc
    // taken out): its message would give the desktop away. The screen stays black behind the
    // grab, and the message is shown once the password has been given.
    heldMessage_ = sequencer_.MissingClipMessage();
    playState_.clear();
    modeWord_.clear();
    s_.device.Close();
    s_.device.SetDisplayWindow(nullptr);
    s_.view.ShowSaverWindow();
}

}  // namespace cl
