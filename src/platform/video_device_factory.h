#pragma once
// Which video device a run plays with. libmpv draws into a window of ours only on X11; on a
// Wayland session (Qt's wayland platform) the frames come through libmpv's render API. The
// environment variable CINELUME_VIDEO_OUTPUT ("render" or "x11") chooses either anywhere;
// any other value is ignored.

#include <QString>
#include <memory>

#include "platform/video_device.h"

class QWidget;

namespace cl {

inline constexpr char kVideoOutputVariable[] = "CINELUME_VIDEO_OUTPUT";

enum class VideoOutput { X11, Render };

VideoOutput ChooseVideoOutput(const QString& platformName, const QString& setting);
// For this run: Qt's platform and the environment.
VideoOutput RunVideoOutput();

// A device of the run's kind. screen: the window the 240-line mode fills (a host's window);
// nullptr, a full-screen window of the device's own.
std::unique_ptr<VideoDevice> MakeVideoDevice(QWidget* screen = nullptr);

}  // namespace cl
