/*
 * Holds the libmpv steps shared by the devices, from options set before initialization, through
 * the file check and the load, to what can be read from the loaded clip. StartLoad only starts a
 * load; its outcome comes later as events, which the device matches by entry id. The track and
 * size readers are for after that, and sizes fall back from the decoded frame to the file's own
 * data.
 */
#include "platform/mpv_clip_rules.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <dlfcn.h>
#include <mpv/client.h>

namespace cl {
namespace {

// A property that cannot be read gives 0, so callers take 0 or less as unknown.
qint64 ReadInt(mpv_handle* ctx, const char* name) {
    int64_t value = 0;
    return mpv_get_property(ctx, name, MPV_FORMAT_INT64, &value) < 0 ? 0 : value;
}

// What the file says before the first frame is decoded, with libmpv's display rule (the pixel
// aspect widens or heightens the frame); a decoded frame of another size corrects it.
QSize ReadDemuxedSize(mpv_handle* ctx) {
    const qint64 w = ReadInt(ctx, "current-tracks/video/demux-w");
    const qint64 h = ReadInt(ctx, "current-tracks/video/demux-h");
    if (w <= 0 || h <= 0) return QSize();
    double par = 1;
    if (mpv_get_property(ctx, "current-tracks/video/demux-par", MPV_FORMAT_DOUBLE, &par) < 0 || !(par > 0)) par = 1;
    // Only one side is ever enlarged: 720x480 with aspect 8/9 becomes 720x540, and 720x576 with
    // 16/15 becomes 768x576.
    const double width = par > 1 ? std::round(w * par) : w;
    const double height = par < 1 ? std::round(h / par) : h;
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

}  // namespace

void KeepToClipContent(mpv_handle* ctx) {
    mpv_set_option_string(ctx, "access-references", "no");
    mpv_set_option_string(ctx, "ordered-chapters", "no");
    mpv_set_option_string(ctx, "load-unsafe-playlists", "no");
    // This one goes to FFmpeg's libavformat, whose demuxers can open further inputs themselves,
    // past mpv's own options above.
    mpv_set_option_string(ctx, "demuxer-lavf-o", "protocol_whitelist=[file]");
}

bool HaveCudaDriver() {
    // The static runs the probe once per process, so a driver installed later counts only after a
    // restart.
    static const bool found = [] {
        void* library = ::dlopen("libcuda.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (library != nullptr) ::dlclose(library);
        return library != nullptr;
    }();
    return found;
}

void SetMessagesAndDecoding(mpv_handle* ctx, bool copyBack) {
    const QByteArray debug = qgetenv("CINELUME_DEBUG");
    if (!debug.isEmpty() && debug != "0") {
        mpv_set_option_string(ctx, "terminal", "yes");
        mpv_set_option_string(ctx, "msg-level", "all=v");
    } else {
        mpv_set_option_string(ctx, "terminal", "no");
    }
    // Naming VA-API keeps libmpv from probing the other decoders; the automatic choice is used
    // only when CUDA's library loads.
    const char* decoding = HaveCudaDriver() ? (copyBack ? "auto-copy-safe" : "auto-safe") : (copyBack ? "vaapi-copy" : "vaapi");
    mpv_set_option_string(ctx, "hwdec", decoding);
}

int ErrorForLoadFailure(int mpvError) {
    switch (mpvError) {
    case MPV_ERROR_UNKNOWN_FORMAT:
    case MPV_ERROR_NOTHING_TO_PLAY:
        return MciError::kInvalidFile;
    case MPV_ERROR_LOADING_FAILED:
        return MciError::kFileRead;
    default:
        return MciError::kInvalidFile;
    }
}

int ClipFileError(const QString& path) {
    if (path.isEmpty()) return MciError::kFilenameRequired;
    const QFileInfo info(path);
    // The order picks the error: a directory exists but is no file, so it gives 296, not 275.
    // Opening the file then tests whether it can really be read.
    if (!info.exists()) return MciError::kFileNotFound;
    if (!info.isFile()) return MciError::kInvalidFile;
    if (QFile file(path); !file.open(QIODevice::ReadOnly)) return MciError::kFileRead;
    return 0;
}

std::optional<qint64> StartLoad(mpv_handle* ctx, const QString& absolutePath) {
    const QByteArray path = QFile::encodeName(absolutePath);
    const char* args[] = {"loadfile", path.constData(), "replace", nullptr};
    mpv_node result;
    // The result holds memory only when the command succeeds, so the failure path returns without
    // freeing it.
    if (mpv_command_ret(ctx, args, &result) < 0) return std::nullopt;
    qint64 entryId = -1;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                entryId = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
    return entryId;
}

bool HasMovingVideo(mpv_handle* ctx) {
    char* id = mpv_get_property_string(ctx, "current-tracks/video/id");
    const bool hasVideo = id != nullptr;
    mpv_free(id);
    if (!hasVideo) return false;
    // Both flags start at 0, so a track whose flags cannot be read counts as moving video.
    int image = 0;
    int albumArt = 0;
    mpv_get_property(ctx, "current-tracks/video/image", MPV_FORMAT_FLAG, &image);
    mpv_get_property(ctx, "current-tracks/video/albumart", MPV_FORMAT_FLAG, &albumArt);
    return !image && !albumArt;
}

QSize ReadDisplaySize(mpv_handle* ctx) {
    if (ctx == nullptr) return QSize();
    qint64 w = ReadInt(ctx, "video-params/dw");
    qint64 h = ReadInt(ctx, "video-params/dh");
    if (w <= 0 || h <= 0) {
        // Without a display size the decoded size is taken as it is, with no pixel aspect applied.
        w = ReadInt(ctx, "video-params/w");
        h = ReadInt(ctx, "video-params/h");
    }
    if (w > 0 && h > 0) return QSize(static_cast<int>(w), static_cast<int>(h));
    return ReadDemuxedSize(ctx);
}

qint64 ReadDecodedLines(mpv_handle* ctx) {
    if (ctx == nullptr) return 0;
    // Filters run before the pixel aspect is applied, so this is h, not dh: a 720x480 clip shown
    // at 540 lines gives 480.
    const qint64 lines = ReadInt(ctx, "video-params/h");
    return lines > 0 ? lines : ReadInt(ctx, "current-tracks/video/demux-h");
}

}  // namespace cl
