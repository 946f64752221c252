#pragma once
// Real clips made with ffmpeg for the tests, cached in the build tree.

#include <QString>

namespace cl::test {

struct ClipSpec {
    // File name in the cache, extension included (".avi", ".mov", ".AVI": MJPEG; ".mp4", ".m4v",
    // ".mkv": H.264; ".webm": VP8; ".mpg", ".mpeg": MPEG-2; ".ogv": Theora).
    QString name;
    int width = 320;
    int height = 240;
    double seconds = 1.0;
    int fps = 25;
    QString color;         // a solid colour ("red"), or empty for a test pattern
    bool audio = false;
};

// The path of the clip, made on first use. Throws when ffmpeg fails.
QString MakeClip(const ClipSpec& spec);

// A file of random bytes under the given name (not a video).
QString MakeGarbageFile(const QString& name, int bytes = 4096);

// Copies a cached clip to path (for tests that move or delete it).
void CopyClip(const QString& clip, const QString& path);

}  // namespace cl::test
