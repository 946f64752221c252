#pragma once
// What every libmpv device does alike: the error numbers of a failed open, the options that
// keep a clip to what its own file holds, the checks that make a file a playable clip, and the
// 240-line look's filter.

#include <QSize>
#include <QString>
#include <optional>

struct mpv_handle;

namespace cl {

// MCI's error numbers, as the devices report them.
struct MciError {
    static constexpr int kFileNotFound = 275;      // MCIERR_FILE_NOT_FOUND
    static constexpr int kNotReady = 276;          // MCIERR_DEVICE_NOT_READY
    static constexpr int kInternal = 277;          // MCIERR_INTERNAL
    static constexpr int kInvalidFile = 296;       // MCIERR_INVALID_FILE
    static constexpr int kFilenameRequired = 304;  // MCIERR_FILENAME_REQUIRED
    static constexpr int kFileRead = 348;          // MCIERR_FILE_READ
};

// The 240-line look: at most 240 lines, enlarged again without smoothing.
inline constexpr int kLowResolutionLines = 240;
inline constexpr const char* kLowResolutionFilter = "lavfi=[scale=w=-2:h='min(ih\\,240)':flags=area]";

// Before mpv_initialize: no playlist, EDL or HLS text in a file named like a clip may make
// libmpv open other files or the network.
void KeepToClipContent(mpv_handle* ctx);

// Before mpv_initialize: what libmpv (and FFmpeg through it) says, and which hardware decoders
// it may try. It says nothing unless CINELUME_DEBUG is set to anything but "" or "0", and then
// everything down to its verbose messages on standard error. Each decoding API libmpv tries
// loads its driver, and the loaders of CUDA (NVIDIA's decoder) and VDPAU print to standard
// error, past libmpv's messages, when that driver is missing: without NVIDIA's driver only
// VA-API (the drivers of Intel and AMD graphics, quiet when absent) is tried. The picture is
// the same; where no hardware decoder answers, the processor decodes. copyBack: frames decoded
// by the GPU come back to memory (a device that draws with the processor).
void SetMessagesAndDecoding(mpv_handle* ctx, bool copyBack);
// Whether NVIDIA's CUDA driver library can be loaded here.
bool HaveCudaDriver();

// The error of a load libmpv ended with an error (its mpv_error).
int ErrorForLoadFailure(int mpvError);

// What the file system says against opening path as a clip: 0 when it is a readable file.
int ClipFileError(const QString& path);

// Starts loading the file at absolutePath in place of what libmpv holds, the path passed as
// one argument (never through a command string). The load's playlist entry id, -1 when libmpv
// does not tell it; nullopt when libmpv refuses the command.
std::optional<qint64> StartLoad(mpv_handle* ctx, const QString& absolutePath);

// Whether the loaded file has a video track that is neither a still image nor cover art.
bool HasMovingVideo(mpv_handle* ctx);

// The loaded clip's display size (its frame with the pixel aspect applied), from the file when
// no frame is decoded yet; empty when unknown.
QSize ReadDisplaySize(mpv_handle* ctx);
// The decoded frame's lines, as a filter sees them (the file's until a frame is decoded).
qint64 ReadDecodedLines(mpv_handle* ctx);

}  // namespace cl
