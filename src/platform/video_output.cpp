/*
 * Decides between libmpv's OpenGL output and its software renderer by asking three sources in
 * turn: the environment variable, Qt's platform name and the name of the OpenGL renderer.
 * RunVideoOutput drives the other functions and stops at the first source that gives an answer, so
 * the probe runs only when the first two leave the choice open. It needs the application object,
 * since the probe makes its context and surface through Qt.
 */
#include "platform/video_output.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstdio>

namespace cl {

std::optional<VideoOutput> ForcedVideoOutput(const QString& platformName, const QString& setting) {
    const QString chosen = setting.trimmed().toLower();
    if (chosen == QLatin1String("software") || chosen == QLatin1String("render")) return VideoOutput::Render;
    if (chosen == QLatin1String("opengl") || chosen == QLatin1String("x11")) return VideoOutput::X11;
    if (platformName.startsWith(QLatin1String("wayland"))) return VideoOutput::Render;
    return std::nullopt;
}

bool IsSoftwareRenderer(const QString& renderer) {
    // Mesa's processor drivers name themselves so: "llvmpipe (LLVM 15.0.6, 256 bits)",
    // "softpipe", "Software Rasterizer" (swrast), and the DRI driver names.
    static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
    const QString name = renderer.trimmed().toLower();
    // The probe returns an empty name when it gets no context; that counts as software and leads
    // to Render.
    if (name.isEmpty()) return true;
    for (const char* software : kSoftware)
        if (name.contains(QLatin1String(software))) return true;
    return false;
}

VideoOutput OutputForRenderer(const QString& renderer) {
    return IsSoftwareRenderer(renderer) ? VideoOutput::Render : VideoOutput::X11;
}

QString ProbeOpenGLRenderer() {
    QOpenGLContext context;
    if (!context.create()) return QString();
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return QString();
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    // Copied while the context is still current, because the string belongs to the OpenGL driver.
    const QString renderer = name ? QString::fromUtf8(name) : QString();
    context.doneCurrent();
    return renderer;
}

VideoOutput RunVideoOutput() {
    const QString setting = qEnvironmentVariable(kVideoOutputVariable);
    const QString platform = QGuiApplication::platformName();
    QString why;
    VideoOutput chosen;
    // Each of the two calls blanks the other argument, so that the source that decided is known
    // and why can name it. With "auto" on xcb both give nullopt and the renderer decides: llvmpipe
    // gives Render.
    if (const std::optional<VideoOutput> forced = ForcedVideoOutput(QString(), setting)) {
        chosen = *forced;
        why = QStringLiteral("%1=%2").arg(QLatin1String(kVideoOutputVariable), setting);
    } else if (const std::optional<VideoOutput> platformOwn = ForcedVideoOutput(platform, QString())) {
        chosen = *platformOwn;
        why = QStringLiteral("Qt platform %1").arg(platform);
    } else {
        // One probe per process: making a context costs some milliseconds.
        static const QString renderer = ProbeOpenGLRenderer();
        chosen = OutputForRenderer(renderer);
        why = renderer.isEmpty() ? QStringLiteral("no OpenGL") : QStringLiteral("OpenGL renderer \"%1\"").arg(renderer);
    }
    static bool reported = false;
    // A variable that is set but empty still asks for the report; it is written once per process.
    if (!reported && qEnvironmentVariableIsSet(kVideoOutputVariable)) {
        reported = true;
        std::fprintf(stderr, "cinelume: video output: %s (%s)\n", chosen == VideoOutput::Render ? "software" : "opengl",
                     why.toUtf8().constData());
        std::fflush(stderr);
    }
    return chosen;
}

}  // namespace cl
