#include "platform/video_device_factory.h"

#include <QGuiApplication>

#include "platform/mpv_render_video_device.h"
#include "platform/mpv_video_device.h"

namespace cl {

VideoOutput ChooseVideoOutput(const QString& platformName, const QString& setting) {
    const QString chosen = setting.trimmed().toLower();
    if (chosen == QLatin1String("render")) return VideoOutput::Render;
    if (chosen == QLatin1String("x11")) return VideoOutput::X11;
    return platformName.startsWith(QLatin1String("wayland")) ? VideoOutput::Render : VideoOutput::X11;
}

VideoOutput RunVideoOutput() {
    return ChooseVideoOutput(QGuiApplication::platformName(), qEnvironmentVariable(kVideoOutputVariable));
}

std::unique_ptr<VideoDevice> MakeVideoDevice(QWidget* screen) {
    if (RunVideoOutput() == VideoOutput::Render)
        return std::make_unique<MpvRenderVideoDevice>(MpvRenderVideoDevice::Options{.screen = screen});
    return std::make_unique<MpvVideoDevice>(MpvVideoDevice::Options{.screen = screen});
}

}  // namespace cl
