#include "platform/video_output.h"

#include <QGuiApplication>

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

}  // namespace cl
