#pragma once
// One run of the player window: frmVideo with its device, password prompt and Player, in a
// saver run or in the setup window's preview.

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
    MessageBoxes& boxes;
    CursorDisplay& cursor;
    SharedState& shared;
};

using DeviceFactory = std::function<std::unique_ptr<VideoDevice>()>;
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

    void TakeBaselineAndHideCursor();  // start-up steps 1 and 2
    // Steps 5 to 13; frmVideo is on the screen when the first clip has started. False when the
    // run ended through QuitPlayer meanwhile.
    bool Start();
    // A preview: runs events until QuitPlayer has closed frmVideo.
    void WaitUntilClosed();
    void CloseWindow();
    // What QuitPlayer does outside a preview: closes the device and frmVideo and leaves every
    // event loop. The device is destroyed whenever frmVideo closes: the Player never touches
    // it after QuitPlayer.
    void EndProgram();

    FrmVideo& window() { return *window_; }
    Player* player() { return player_.get(); }

private:
    RunServices s_;
    DeviceFactory makeDevice_;
    PromptFactory makePrompt_;
    PlaylistFiles playlists_;
    std::unique_ptr<FrmVideo> window_;
    std::unique_ptr<VideoDevice> device_;
    std::unique_ptr<PasswordPrompt> prompt_;
    std::unique_ptr<Player> player_;
    bool closed_ = false;
};

}  // namespace cl
