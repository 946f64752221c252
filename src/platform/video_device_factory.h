#pragma once
// The video device of the run's output (platform/video_output.h).

#include <memory>

#include "platform/video_device.h"
#include "platform/video_output.h"

class QWidget;

namespace cl {

// screen: the window the 240-line mode fills (a host's window, or on Wayland the player's own
// full-screen window); nullptr, a full-screen window of the device's own.
std::unique_ptr<VideoDevice> MakeVideoDevice(QWidget* screen = nullptr);

}  // namespace cl
