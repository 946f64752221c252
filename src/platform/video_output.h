#pragma once
// Which way a run's video reaches the screen.
//
// Two paths: libmpv's OpenGL output drawing into a native X window of ours (X11 only), and
// libmpv's software renderer (its render API) whose frames are painted like any widget (Qt
// puts them on an X screen through MIT-SHM). Where OpenGL is itself drawn by the processor
// (Mesa's llvmpipe, softpipe or swrast, or no OpenGL at all: virtual machines, remote
// desktops, a missing driver) the software path is several times cheaper and looks the same,
// so it is taken there; a hardware driver keeps the OpenGL path. Wayland always takes the
// software path (libmpv cannot draw into a window of ours there).
//
// The environment variable CINELUME_VIDEO_OUTPUT forces a path: "software" (or "render") and
// "opengl" (or "x11"); "auto" or any other value leaves the choice to the machine. Set at all,
// it makes the run write the path it took, and why, to standard error.

#include <QString>
#include <optional>

namespace cl {

inline constexpr char kVideoOutputVariable[] = "CINELUME_VIDEO_OUTPUT";

enum class VideoOutput {
    X11,     // OpenGL: libmpv draws into a native X window of the display window
    Render,  // software: frames painted into the display window, which needs no native window
};

// The path the platform or the variable's setting decides alone; nullopt when the machine's
// OpenGL decides.
std::optional<VideoOutput> ForcedVideoOutput(const QString& platformName, const QString& setting);
// Whether an OpenGL renderer (GL_RENDERER; empty: no OpenGL context could be made) draws with
// the processor.
bool IsSoftwareRenderer(const QString& renderer);
// The path for a machine whose OpenGL renderer is renderer.
VideoOutput OutputForRenderer(const QString& renderer);

// The GL_RENDERER of an OpenGL context made for the probe on Qt's platform; empty when none
// can be made.
QString ProbeOpenGLRenderer();

// For this run: Qt's platform, the environment and, where they leave it open, one probe of
// OpenGL (made once per process). The first call writes the report the variable asks for.
VideoOutput RunVideoOutput();

}  // namespace cl
