#pragma once
// What the configuration windows are given when they are made.

#include <functional>
#include <memory>

namespace cl {

class Settings;
class PlaylistFiles;
class MessageBoxes;
class VideoDevice;
struct SharedState;

struct SetupServices {
    Settings& settings;
    PlaylistFiles& playlists;
    MessageBoxes& boxes;
    SharedState& shared;
    // Opens the player window modally as a preview and returns when it has closed.
    std::function<void()> runPreview;
    // A new video device for an editor's preview area.
    std::function<std::unique_ptr<VideoDevice>()> makePreviewDevice;
};

}  // namespace cl
