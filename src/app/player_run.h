#pragma once
// One run of the player window: frmVideo with its device, password prompt and Player, in a
// saver run or in the setup window's preview.
//
// Lifetimes. The run owns frmVideo, the device, the prompt and the Player. libmpv draws into
// X windows of frmVideo, and its core must end while they still exist: the device is
// destroyed just before frmVideo closes (its before-close hook), and the Player is told that
// the run has ended before that, so it never touches the device again. QuitPlayer is decided
// here alone: in a preview it closes frmVideo and the setup window goes on; in a saver run it
// ends the program.

#include <functional>
#include <memory>

#include "playlists/playlist_files.h"

namespace cl {

class CursorDisplay;
class FrmVideo;
class MessageBoxes;
class PasswordPrompt;
class Player;
class Settings;
class VideoDevice;
struct SharedState;

struct RunServices {
    Settings& settings;
    PlaylistFiles& playlists;
    MessageBoxes& boxes;
    CursorDisplay& cursor;
    SharedState& shared;
};

using DeviceFactory = std::function<std::unique_ptr<VideoDevice>(FrmVideo& window)>;
using PromptFactory = std::function<std::unique_ptr<PasswordPrompt>(FrmVideo& window)>;

class PlayerRun {
public:
    // Creates frmVideo (hidden) and, when it is given a factory, the video device, so that the
    // device gets ready while the windows are built.
    PlayerRun(RunServices services, DeviceFactory makeDevice, PromptFactory makePrompt);
    // Ends the player, then the device (libmpv ends before the X windows go), then frmVideo.
    ~PlayerRun();
    PlayerRun(const PlayerRun&) = delete;
    PlayerRun& operator=(const PlayerRun&) = delete;

    // Takes the pointer's position as the baseline of the movement test and hides the pointer
    // (the display count at exactly -1).
    void TakeBaselineAndHideCursor();
    // Chooses the playlist and starts the first clip; frmVideo is on the screen when the first
    // clip has started. False when the run ended through QuitPlayer meanwhile.
    bool Start();
    // A preview: runs events until QuitPlayer has closed frmVideo.
    void WaitUntilClosed();
    // Closes frmVideo (and with it the device) without ending the program.
    void CloseWindow();
    // Ends the run and the program: the player stops, frmVideo and the device go, and every
    // event loop is left.
    void EndProgram();

    FrmVideo& window() { return *window_; }
    Player* player() { return player_.get(); }

private:
    void QuitPlayer();

    RunServices s_;
    DeviceFactory makeDevice_;
    PromptFactory makePrompt_;
    std::unique_ptr<FrmVideo> window_;
    std::unique_ptr<VideoDevice> device_;
    std::unique_ptr<PasswordPrompt> prompt_;
    std::unique_ptr<Player> player_;
    bool closed_ = false;
};

}  // namespace cl
