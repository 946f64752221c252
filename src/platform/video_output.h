#pragma once
// Which way a run's video reaches the screen. libmpv draws into a window of ours only on X11;
// on a Wayland session (Qt's wayland platform) the frames come through libmpv's render API
// and are painted like any widget. The environment variable CINELUME_VIDEO_OUTPUT ("render"
// or "x11") chooses either anywhere; any other value is ignored.

#include <QString>

namespace cl {

inline constexpr char kVideoOutputVariable[] = "CINELUME_VIDEO_OUTPUT";

enum class VideoOutput {
    X11,     // libmpv draws into a native X window of the display window
    Render,  // frames painted into the display window, which needs no native window
};

VideoOutput ChooseVideoOutput(const QString& platformName, const QString& setting);
// For this run: Qt's platform and the environment.
VideoOutput RunVideoOutput();

}  // namespace cl
