/*
 * Builds the run's video device: RunVideoOutput picks the path, and the matching mpv device takes
 * screen in its options and is returned owned.
 */
#include "platform/video_device_factory.h"

#include "platform/mpv_render_video_device.h"
#include "platform/mpv_video_device.h"

namespace cl {

std::unique_ptr<VideoDevice> MakeVideoDevice(QWidget* screen) {
    if (RunVideoOutput() == VideoOutput::Render)
        return std::make_unique<MpvRenderVideoDevice>(MpvRenderVideoDevice::Options{.screen = screen});
    return std::make_unique<MpvVideoDevice>(MpvVideoDevice::Options{.screen = screen});
}

}  // namespace cl
