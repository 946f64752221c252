#include "platform/mpv_video_device.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <mpv/client.h>

#include <algorithm>
#include <cmath>

#include "platform/fullscreen_window.h"
#include "platform/mpv_video_surface.h"
#include "platform/qt_window_handle.h"
#include "platform/qt_xcb.h"

namespace cl {
namespace {

constexpr int kFrameSizeWaitMs = 1000;
constexpr int kSeekTimeoutMs = 2000;
constexpr qint64 kEofReachedReply = 1;
constexpr qint64 kOsdWidthReply = 2;
constexpr qint64 kOsdHeightReply = 3;
constexpr qint64 kCurrentAoReply = 4;

// The 240-line look: at most 240 lines, enlarged again without smoothing.
constexpr const char* kLowResolutionFilter = "lavfi=[scale=w=-2:h='min(ih\\,240)':flags=area]";
constexpr qint64 kLowResolutionLines = 240;

int ErrorForLoadFailure(int mpvError) {
    switch (mpvError) {
    case MPV_ERROR_UNKNOWN_FORMAT:
    case MPV_ERROR_NOTHING_TO_PLAY:
        return MpvVideoDevice::kErrorInvalidFile;
    case MPV_ERROR_LOADING_FAILED:
        return MpvVideoDevice::kErrorFileRead;
    default:
        return MpvVideoDevice::kErrorInvalidFile;
    }
}

}  // namespace

MpvVideoDevice::MpvVideoDevice(Options options, QObject* parent)
    : VideoDevice(parent), openTimeoutMs_(options.openTimeoutMs), screen_(options.screen) {
    fullscreen_ = std::make_unique<FullscreenWindow>();
    ownWindow_ = std::make_unique<OwnVideoWindow>();
    connect(fullscreen_.get(), &FullscreenWindow::StopRequested, this, [this] {
        if (playing_) Stop();
    });
    // Between two clips the full screen keeps the last frame; input then is the screen's own.
    connect(fullscreen_.get(), &FullscreenWindow::Input, this, [this] {
        if (playing_) return;
        HideDeviceWindows();  // what the input opens (a password dialog) must be seen
        emit InputBetweenClips();
    });
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            quitting_ = true;
            ShutdownCore();
        });
    }
    holdTimeout_.setSingleShot(true);
    holdTimeout_.setInterval(kHoldTimeoutMs);
    connect(&holdTimeout_, &QTimer::timeout, this, [this] { ReleasePicture(); });
    startDelay_.setSingleShot(true);
    startDelay_.setInterval(kStartAfterReleaseMs);
    connect(&startDelay_, &QTimer::timeout, this, [this] { UpdatePause(); });
    // Nothing is decoded for a display that sleeps.
    connect(&power_, &DisplayPowerWatcher::AsleepChanged, this, [this] { UpdatePause(); });
    EnsureCore();
}

MpvVideoDevice::~MpvVideoDevice() {
    quitting_ = true;
    ShutdownCore();
    if (surface_) {
        surface_->SetDestroyingHandler({});
        delete surface_;
    }
}

// ---- The core ---------------------------------------------------------------------------

bool MpvVideoDevice::EnsureCore() {
    if (ctx_) return true;
    if (quitting_) return false;
    if (!surface_) {
        QWidget* parent = display_ ? display_.data() : screen_ ? screen_.data() : ownWindow_.get();
        surface_ = new MpvVideoSurface(parent);
        surface_->SetDestroyingHandler([this] {
            // The display window holding the picture is being destroyed: end libmpv while
            // its window still exists; the next Open makes a new core and surface.
            ShutdownCore();
            surface_ = nullptr;
        });
        surface_->show();
    }
    return CreateCore();
}

bool MpvVideoDevice::CreateCore() {
    ctx_ = mpv_create();
    if (!ctx_) return false;
    // A user's mpv configuration, scripts and key bindings must not change the saver.
    static const char* const kOptions[][2] = {
        {"config", "no"},
        {"terminal", "no"},
        {"load-scripts", "no"},
        {"osc", "no"},
        {"ytdl", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},  // else libmpv's window takes the mouse clicks
        {"input-media-keys", "no"},
        {"osd-level", "0"},
        {"cursor-autohide", "no"},
        {"stop-screensaver", "no"},
        {"keep-open", "yes"},       // the last frame stays; eof-reached marks the end
        {"keep-open-pause", "no"},  // else the next clip starts paused
        {"idle", "yes"},
        {"force-window", "yes"},  // keeps the video output between clips (fast opens)
        {"hwdec", "auto-safe"},
        // Each decoding thread holds frames of its own, and the first frame comes only once
        // every thread has one: four keep up with a 3840x2160 clip at a fraction of the
        // memory and start-up time of one thread per core.
        {"vd-lavc-threads", "4"},
        {"vo", "gpu"},
        {"opengl-sw", "yes"},  // accept Mesa's software renderer (Xvfb, no GPU)
        {"audio-fallback-to-null", "yes"},
        // The desktop sound servers and ALSA; SDL's probe adds about 100 ms where none answers.
        {"ao", "pipewire,pulse,alsa,jack"},
        {"audio-display", "no"},  // cover art is no clip
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"resume-playback", "no"},
        {"save-position-on-quit", "no"},
        {"pause", "yes"},
        // A clip plays what its file holds: no playlist, EDL or HLS text in a file named like
        // a clip may make libmpv open other files or the network.
        {"access-references", "no"},
        {"ordered-chapters", "no"},
        {"load-unsafe-playlists", "no"},
        {"demuxer-lavf-o", "protocol_whitelist=[file]"},
    };
    for (const auto& option : kOptions) mpv_set_option_string(ctx_, option[0], option[1]);
    int64_t wid = surface_->DrawableId();
    mpv_set_option(ctx_, "wid", MPV_FORMAT_INT64, &wid);
    if (mpv_initialize(ctx_) < 0) {
        mpv_terminate_destroy(ctx_);
        ctx_ = nullptr;
        return false;
    }
    mpv_observe_property(ctx_, kEofReachedReply, "eof-reached", MPV_FORMAT_FLAG);
    // The size libmpv draws at: it follows a new window size only after a while.
    mpv_observe_property(ctx_, kOsdWidthReply, "osd-width", MPV_FORMAT_INT64);
    mpv_observe_property(ctx_, kOsdHeightReply, "osd-height", MPV_FORMAT_INT64);
    mpv_observe_property(ctx_, kCurrentAoReply, "current-ao", MPV_FORMAT_STRING);
    mpv_set_wakeup_callback(ctx_, &MpvVideoDevice::Wakeup, this);
    return true;
}

void MpvVideoDevice::ShutdownCore() {
    if (!ctx_) return;
    mpv_set_wakeup_callback(ctx_, nullptr, nullptr);  // no callback runs after this returns
    mpv_terminate_destroy(ctx_);
    ctx_ = nullptr;
    open_ = playing_ = pendingNotify_ = false;
    lowResolutionLook_ = lowResolutionFilter_ = cropped_ = false;  // a new core starts with libmpv's defaults
    cropPan_ = QPointF();
    retired_.reset();
    loadState_ = LoadState::Idle;
    ReleasePicture();
}

void MpvVideoDevice::Wakeup(void* device) {
    auto* self = static_cast<MpvVideoDevice*>(device);
    if (self->drainQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->drainQueued_ = false;
            self->Drain();
        },
        Qt::QueuedConnection);
}

void MpvVideoDevice::Drain() {
    while (ctx_) {
        mpv_event* event = mpv_wait_event(ctx_, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        HandleEvent(*event);
    }
}

bool MpvVideoDevice::WaitFor(int timeoutMs, const std::function<bool()>& done) {
    QDeadlineTimer deadline(timeoutMs);
    while (ctx_ && !done()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) return false;
        mpv_event* event = mpv_wait_event(ctx_, static_cast<double>(left) / 1000.0);
        if (event->event_id != MPV_EVENT_NONE) HandleEvent(*event);
    }
    return ctx_ && done();
}

void MpvVideoDevice::HandleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_START_FILE: {
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        startedEntryId_ = start->playlist_entry_id;
        if (loadState_ == LoadState::Waiting && loadEntryId_ < 0) loadEntryId_ = startedEntryId_;
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (loadState_ == LoadState::Waiting && startedEntryId_ == loadEntryId_)
            loadState_ = LoadState::Loaded;
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (loadState_ == LoadState::Waiting && end->playlist_entry_id == loadEntryId_) {
            loadState_ = LoadState::Failed;
            loadError_ = end->reason == MPV_END_FILE_REASON_ERROR ? ErrorForLoadFailure(end->error)
                                                                  : kErrorInvalidFile;
        } else if (open_ && end->playlist_entry_id == startedEntryId_ &&
                   end->reason == MPV_END_FILE_REASON_ERROR) {
            // A read error in the middle of the clip: it stays open, stopped before its end,
            // and plays no more.
            lostPosition_ = Position();
            fileLost_ = true;
            playing_ = false;
            HideDeviceWindows();
            EndPendingNotify(kNotifyAborted);
        }
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        if (event.reply_userdata == kEofReachedReply) {
            const bool reached = property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data);
            if (awaitingRestart_) break;  // left over from before the seek
            eofReached_ = reached;
            if (reached) OnEndReached();
        } else if (event.reply_userdata == kCurrentAoReply) {
            // With no audio output libmpv falls back to the null output. Probing the outputs
            // costs every clip about 100 ms: decide once and play later clips without sound.
            // (Observed, not asked: asking waits while libmpv is still probing.)
            if (!silent_ && property->format == MPV_FORMAT_STRING &&
                qstrcmp(*static_cast<char**>(property->data), "null") == 0)
                audioMissing_ = true;
        } else if (event.reply_userdata == kOsdWidthReply || event.reply_userdata == kOsdHeightReply) {
            const qint64 value = property->format == MPV_FORMAT_INT64 ? *static_cast<int64_t*>(property->data) : 0;
            if (event.reply_userdata == kOsdWidthReply)
                drawnSize_.setWidth(static_cast<int>(value));
            else
                drawnSize_.setHeight(static_cast<int>(value));
            TryRelease();
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        awaitingRestart_ = false;
        restarted_ = true;
        TryRelease();
        break;
    case MPV_EVENT_VIDEO_RECONFIG:
        OnVideoReconfig();
        break;
    case MPV_EVENT_SHUTDOWN:
        break;
    default:
        break;
    }
}

void MpvVideoDevice::OnEndReached() {
    if (!open_ || !playing_) return;
    playing_ = false;
    atEnd_ = true;
    SetPause(true);  // the last frame stays on the screen until the next clip
    EndPendingNotify(kNotifySuccessful);
}

void MpvVideoDevice::OnVideoReconfig() {
    if (!open_) return;
    frameLines_ = ReadFrameLines();
    const QSize size = ReadFrameSize();
    if (size.isEmpty() || size == frameSize_) return;
    frameSize_ = size;
    QMetaObject::invokeMethod(this, [this, size] { emit FrameSizeChanged(size); }, Qt::QueuedConnection);
}

// ---- Commands ---------------------------------------------------------------------------

void MpvVideoDevice::SetSilent(bool silent) {
    silent_ = silent;
    if (ctx_ && open_) {
        int mute = silent ? 1 : 0;
        mpv_set_property(ctx_, "mute", MPV_FORMAT_FLAG, &mute);
    }
}

void MpvVideoDevice::SetDisplayWindow(WindowHandle* handle) {
    QWidget* window = WidgetOf(handle);
    display_ = window;
    // The picture stays where it is until the next play: the full-screen window keeps it until
    // a play in a window, and a window it leaves (nullptr) keeps the last frame, not the black
    // behind it, until the next clip is placed. With no clip loaded the move shows nothing.
    if (surface_ && window && !FullscreenShown() && !open_ && !retired_) surface_->PlaceInto(window);
}

int MpvVideoDevice::Open(const QString& path) {
    const int error = OpenFile(path);
    if (error != 0) {
        // No picture of an earlier clip stays; a clip that cannot be played ends the
        // full-screen mode: a message must be seen.
        Unload();
        HideDeviceWindows();
    }
    return error;
}

int MpvVideoDevice::OpenFile(const QString& fileName) {
    Drain();
    EndPendingNotify(kNotifySuperseded);
    if (open_) Retire();
    if (!EnsureCore()) return kErrorInternal;
    if (fileName.isEmpty()) return kErrorFilenameRequired;
    const QFileInfo info(fileName);
    if (!info.exists()) return kErrorFileNotFound;
    if (!info.isFile()) return kErrorInvalidFile;
    if (QFile file(fileName); !file.open(QIODevice::ReadOnly)) return kErrorFileRead;
    if (ReopenRetired(info)) return 0;

    // The earlier clip's last frame stays on the screen while this one loads and is placed.
    if (retired_ && surface_ && surface_->isVisible() && !StaysInFullscreen(info)) HoldPicture(surface_);
    retired_.reset();
    ApplyOpenSettings();
    SetPause(true);
    restarted_ = false;

    // The path goes to libmpv as one argument, never through a command string; made absolute,
    // it never reads as a protocol ("edl://") or an option ("-x.avi").
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    const char* args[] = {"loadfile", path.constData(), "replace", nullptr};
    loadState_ = LoadState::Waiting;
    loadError_ = 0;
    loadEntryId_ = -1;
    mpv_node result;
    if (mpv_command_ret(ctx_, args, &result) < 0) {
        loadState_ = LoadState::Idle;
        return kErrorInternal;
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                loadEntryId_ = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);

    const bool finished = WaitFor(openTimeoutMs_, [this] { return loadState_ != LoadState::Waiting; });
    const LoadState state = loadState_;
    loadState_ = LoadState::Idle;
    if (!finished) {
        const int error = ctx_ ? kErrorNotReady : kErrorInternal;
        Unload();
        return error;
    }
    if (state == LoadState::Failed) return loadError_;
    if (!CheckVideoTrack()) {
        Unload();
        return kErrorInvalidFile;
    }
    open_ = true;
    playing_ = false;
    atEnd_ = eofReached_ = awaitingRestart_ = fileLost_ = false;
    loaded_ = {info.absoluteFilePath(), info.lastModified(), info.size(), false};
    length_ = static_cast<qint32>(std::max<qint64>(0, ReadInt("estimated-frame-count", 0)));
    // Some files tell their frame size only once the first frame is decoded.
    frameSize_ = ReadFrameSize();
    if (frameSize_.isEmpty()) {
        WaitFor(kFrameSizeWaitMs, [this] { return !ReadFrameSize().isEmpty(); });
        frameSize_ = ReadFrameSize();
    }
    frameLines_ = ReadFrameLines();
    // Unheld, a clip that needs another filter must not show its first frame without it.
    if (!hold_.Active() && LowResolutionFilterWanted() != lowResolutionFilter_ && surface_ && surface_->isVisible())
        HoldPicture(surface_);
    return 0;
}

void MpvVideoDevice::Play(PlayMode mode, bool notify) {
    Drain();
    if (!open_) return;
    EndPendingNotify(kNotifySuperseded);
    if (mode == PlayMode::Fullscreen)
        PlaceForFullscreen();
    else
        PlaceForWindow();
    FlushToXServer();  // libmpv follows the new place and size from the X server's events
    StartPlayback(notify);
    ReleaseWhenDrawn();
}

void MpvVideoDevice::Rewind() {
    Drain();
    if (!open_) return;
    EndPendingNotify(kNotifyAborted);
    SetPause(true);
    playing_ = false;
    if (fileLost_) return;
    const char* args[] = {"seek", "0", "absolute+exact", nullptr};
    atEnd_ = eofReached_ = false;
    awaitingRestart_ = true;
    if (mpv_command(ctx_, args) < 0) {
        awaitingRestart_ = false;
        return;
    }
    WaitFor(kSeekTimeoutMs, [this] { return !awaitingRestart_; });
    awaitingRestart_ = false;
    // The seek clears eof-reached; read it as it is now.
    int reached = 0;
    mpv_get_property(ctx_, "eof-reached", MPV_FORMAT_FLAG, &reached);
    eofReached_ = reached != 0;
}

void MpvVideoDevice::Stop() {
    Drain();
    if (open_ && playing_) {
        // Synchronous: the property is set when this returns, so nothing lands later.
        SetPause(true);
        playing_ = false;
        // Stopped before its end: the full-screen mode ends, as the driver's did.
        HideDeviceWindows();
    }
    EndPendingNotify(kNotifyAborted);
}

void MpvVideoDevice::Close() {
    Drain();
    EndPendingNotify(kNotifyAborted);
    if (open_) Retire();
    // The full-screen window stays up (black, or the last frame) for the next clip, which
    // saves a black flash and a new mapping per clip; a play in a window hides it.
    ownWindow_->hide();
}

// ---- Status -----------------------------------------------------------------------------

int MpvVideoDevice::Mode() const {
    if (!open_) return kModeNotOpen;
    return playing_ ? kModePlaying : kModeStopped;
}

qint32 MpvVideoDevice::Length() const { return open_ ? length_ : 0; }

qint32 MpvVideoDevice::Position() const {
    if (!open_) return 0;
    if (atEnd_) return length_;
    if (fileLost_) return lostPosition_;
    const qint64 frame = ReadInt("estimated-frame-number", 0);
    return static_cast<qint32>(std::clamp<qint64>(frame, 0, std::max(0, length_ - 1)));
}

QSize MpvVideoDevice::FrameSize() const { return open_ ? frameSize_ : QSize(); }

bool MpvVideoDevice::FullscreenShown() const { return fullscreen_ && fullscreen_->isVisible(); }

// ---- Helpers ----------------------------------------------------------------------------

void MpvVideoDevice::Unload() {
    open_ = playing_ = atEnd_ = eofReached_ = fileLost_ = false;
    length_ = 0;
    frameSize_ = QSize();
    retired_.reset();
    if (!ctx_) return;
    const char* args[] = {"stop", nullptr};
    mpv_command(ctx_, args);  // synchronous; the video output stays (force-window), black
}

void MpvVideoDevice::Retire() {
    // libmpv keeps the clip, paused where it is; the next open replaces it. (A clip that does
    // not play is paused already; asking libmpv again would wait while it probes the sound.)
    if (playing_) SetPause(true);
    retired_ = RetiredClip{loaded_, length_, frameSize_};
    open_ = playing_ = atEnd_ = eofReached_ = fileLost_ = false;
    length_ = 0;
    frameSize_ = QSize();
}

bool MpvVideoDevice::ReopenRetired(const QFileInfo& info) {
    // Only a clip that never played is still at its first frame, as a new open would leave it.
    if (!retired_ || retired_->file.played || retired_->file.path != info.absoluteFilePath() ||
        retired_->file.modified != info.lastModified() || retired_->file.size != info.size())
        return false;
    int idle = 1;
    if (mpv_get_property(ctx_, "idle-active", MPV_FORMAT_FLAG, &idle) < 0 || idle) return false;
    // Its sound track stays as it was loaded (switching tracks costs more than the load saved):
    // a silent run mutes it.
    int mute = silent_ ? 1 : 0;
    mpv_set_property(ctx_, "mute", MPV_FORMAT_FLAG, &mute);
    open_ = true;
    playing_ = false;
    atEnd_ = eofReached_ = awaitingRestart_ = fileLost_ = false;
    loaded_ = retired_->file;
    length_ = retired_->length;
    frameSize_ = retired_->frameSize;
    frameLines_ = ReadFrameLines();
    retired_.reset();
    return true;
}

void MpvVideoDevice::ApplyOpenSettings() {
    SetOption("aid", silent_ || audioMissing_ ? "no" : "auto");
    int mute = 0;
    mpv_set_property(ctx_, "mute", MPV_FORMAT_FLAG, &mute);
}

bool MpvVideoDevice::CheckVideoTrack() {
    // A clip has a video track that is neither a still image nor cover art.
    char* id = mpv_get_property_string(ctx_, "current-tracks/video/id");
    const bool hasVideo = id != nullptr;
    mpv_free(id);
    if (!hasVideo) return false;
    int image = 0;
    int albumArt = 0;
    mpv_get_property(ctx_, "current-tracks/video/image", MPV_FORMAT_FLAG, &image);
    mpv_get_property(ctx_, "current-tracks/video/albumart", MPV_FORMAT_FLAG, &albumArt);
    return !image && !albumArt;
}

qint64 MpvVideoDevice::ReadFrameLines() const {
    // The decoded frame's lines, as the filter sees them.
    const qint64 lines = ReadInt("video-params/h", 0);
    return lines > 0 ? lines : ReadInt("current-tracks/video/demux-h", 0);
}

QSize MpvVideoDevice::ReadFrameSize() const {
    // The display size: the frame with its pixel aspect applied, as the picture shows.
    qint64 w = ReadInt("video-params/dw", 0);
    qint64 h = ReadInt("video-params/dh", 0);
    if (w <= 0 || h <= 0) {
        w = ReadInt("video-params/w", 0);
        h = ReadInt("video-params/h", 0);
    }
    if (w <= 0 || h <= 0) return ReadDemuxedFrameSize();
    return QSize(static_cast<int>(w), static_cast<int>(h));
}

QSize MpvVideoDevice::ReadDemuxedFrameSize() const {
    // What the file says before the first frame is decoded (libmpv's display size: the pixel
    // aspect widens or heightens the frame); a decoded frame of another size corrects it.
    const qint64 w = ReadInt("current-tracks/video/demux-w", 0);
    const qint64 h = ReadInt("current-tracks/video/demux-h", 0);
    if (w <= 0 || h <= 0) return QSize();
    double par = 1;
    if (ctx_ && mpv_get_property(ctx_, "current-tracks/video/demux-par", MPV_FORMAT_DOUBLE, &par) < 0) par = 1;
    if (!(par > 0)) par = 1;
    const double width = par > 1 ? std::round(w * par) : w;
    const double height = par < 1 ? std::round(h / par) : h;
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

void MpvVideoDevice::UpdatePause() {
    // A play held back by a held picture goes on once it is released: its first frame shows,
    // paused, and the clip starts from it. A sleeping display holds every play back.
    if (playing_) SetPause(hold_.Active() || startDelay_.isActive() || power_.Asleep());
}

void MpvVideoDevice::SetPause(bool pause) {
    if (!ctx_) return;
    int flag = pause ? 1 : 0;
    mpv_set_property(ctx_, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvVideoDevice::SetOption(const char* name, const char* value) {
    if (ctx_) mpv_set_property_string(ctx_, name, value);
}

qint64 MpvVideoDevice::ReadInt(const char* name, qint64 fallback) const {
    int64_t value = 0;
    if (!ctx_ || mpv_get_property(ctx_, name, MPV_FORMAT_INT64, &value) < 0) return fallback;
    return value;
}

void MpvVideoDevice::PlaceForWindow() {
    SetLowResolutionLook(false);
    if (!surface_) {
        fullscreen_->hide();
        return;
    }
    // Inside a host nothing may open a window of its own: without a display window the
    // picture fills the host's.
    const bool ownWindow = !display_ && !screen_;
    QWidget* host = display_ ? display_.data() : screen_ ? screen_.data() : ownWindow_.get();
    if (ownWindow) ownWindow_->SetCentred(frameSize_);
    // A display window at the clip's own size shows it unscaled: only its part on the screen
    // needs drawing.
    surface_->SetCropToWindow(display_ && host->size() == frameSize_);
    if (SurfaceMovesTo(host)) HoldPicture(host);
    if (!ownWindow) ownWindow_->hide();
    surface_->PlaceInto(host);
    ShowCropped();
    if (hold_.Active()) HoldPicture(host);  // over the surface just placed
    if (ownWindow) ownWindow_->ShowCentred(frameSize_);
    // The full-screen window keeps the last frame until the picture is drawn in its window.
    if (hold_.Holds(fullscreen_.get()))
        hideFullscreenOnRelease_ = true;
    else
        fullscreen_->hide();
}

void MpvVideoDevice::PlaceForFullscreen() {
    SetLowResolutionLook(true);
    ownWindow_->hide();
    if (!surface_) return;
    if (screen_) {
        // A host's window is the screen: the picture fills it, and input there is the host's.
        if (SurfaceMovesTo(screen_)) HoldPicture(screen_);
        surface_->PlaceInto(screen_);
        if (hold_.Active()) HoldPicture(screen_);
        return;
    }
    fullscreen_->CoverScreen();
    hideFullscreenOnRelease_ = false;
    surface_->SetCropToWindow(false);
    if (!fullscreen_->isVisible() && !hold_.Active() && !surface_->isVisible()) {
        ShowFirstFullscreen();
        return;
    }
    if (SurfaceMovesTo(fullscreen_.get()) || !fullscreen_->isVisible()) HoldPicture(fullscreen_.get());
    surface_->PlaceInto(fullscreen_.get());
    ShowCropped();
    if (hold_.Active()) HoldPicture(fullscreen_.get());
    fullscreen_->ShowOverScreen();
}

void MpvVideoDevice::ShowFirstFullscreen() {
    // No picture to keep: the screen is black until the first frame. libmpv's window takes the
    // screen's size while it is still hidden, so that it never draws at another; held instead,
    // the first frame showed only 100 ms after the release (libmpv's first drawing with the
    // full-screen look is slow to reach a window that was covered).
    surface_->resize(fullscreen_->size());
    FlushToXServer();
    // libmpv draws a frame it holds already, once its window shows, only with the next one (after
    // the sound has started): with the look's filter it makes the frame again at once, at the
    // new size. A later clip that needs no filter goes without.
    SetLowResolutionFilter(true);
    fullscreen_->ShowOverScreen();
    surface_->PlaceInto(fullscreen_.get());
    ShowCropped();
}

bool MpvVideoDevice::StaysInFullscreen(const QFileInfo& info) const {
    // libmpv shows the last frame until it draws the next clip's first: a clip that plays full
    // screen after one that did is in its place at once, and a hold would only cost libmpv a
    // second drawing of it. QuickTime's clips (.mov) have no full-screen mode: they move to a
    // window.
    return !screen_ && fullscreen_->isVisible() && surface_->Host() == fullscreen_.get() &&
           !info.fileName().endsWith(QLatin1String("mov"));
}

bool MpvVideoDevice::SurfaceMovesTo(QWidget* host) const {
    return surface_->Host() != host || surface_->geometry() != surface_->GeometryIn(host);
}

void MpvVideoDevice::ShowCropped() {
    // libmpv shows a cropped picture at its own size, its centre kept at the host's centre.
    const QWidget* host = surface_->Host();
    const bool cropped = host != nullptr && surface_->size() != host->size();
    QPointF pan;
    if (cropped) {
        const QPointF offset = QRectF(host->rect()).center() - QRectF(surface_->geometry()).center();
        pan = QPointF(offset.x() / host->width(), offset.y() / host->height());
    }
    if (cropped == cropped_ && pan == cropPan_) return;
    cropped_ = cropped;
    cropPan_ = pan;
    SetOption("video-unscaled", cropped ? "yes" : "no");
    SetOption("video-pan-x", QByteArray::number(pan.x()).constData());
    SetOption("video-pan-y", QByteArray::number(pan.y()).constData());
}

void MpvVideoDevice::SetLowResolutionLook(bool on) {
    if (!ctx_) return;
    if (on != lowResolutionLook_) {
        lowResolutionLook_ = on;
        // Blocks, enlarged without smoothing: "nearest" draws the same in two passes at the
        // screen's size, "oversample" in one (only a block's edge pixels are mixed).
        SetOption("scale", on ? "oversample" : "bilinear");
        SetOption("cursor-autohide", on ? "always" : "no");
    }
    UpdateLowResolutionFilter();
}

void MpvVideoDevice::UpdateLowResolutionFilter() {
    // A clip of 240 lines or fewer passes the filter unchanged: it goes without, as libmpv
    // builds the filter again for every clip (and a change of filter decodes the frame again).
    SetLowResolutionFilter(LowResolutionFilterWanted());
}

void MpvVideoDevice::SetLowResolutionFilter(bool on) {
    if (on == lowResolutionFilter_ || !ctx_) return;
    restarted_ = false;  // libmpv makes the frame again with the new filter
    lowResolutionFilter_ = on;
    SetOption("vf", on ? kLowResolutionFilter : "");
}

bool MpvVideoDevice::LowResolutionFilterWanted() const {
    return lowResolutionLook_ && frameLines_ > kLowResolutionLines;
}

void MpvVideoDevice::HideDeviceWindows() {
    // The full-screen mode ends with the play; the own window stays until Close, as the
    // driver's default window did.
    fullscreen_->hide();
    ReleasePicture();
}

void MpvVideoDevice::HoldPicture(QWidget* window) {
    hold_.Hold(window);
    holdTimeout_.start();  // never held for good (a clip whose frames never come)
}

void MpvVideoDevice::ReleaseWhenDrawn() {
    if (!hold_.Active()) return;
    releaseArmed_ = true;
    holdTimeout_.start();
    TryRelease();
}

void MpvVideoDevice::TryRelease() {
    // Once the new clip's first frame is decoded and libmpv draws at the size of the window it
    // now fills, what it draws next is the picture in its place.
    if (!releaseArmed_ || !restarted_ || !surface_) return;
    const QSize target = surface_->DrawableSize();
    if (std::abs(drawnSize_.width() - target.width()) > 1 || std::abs(drawnSize_.height() - target.height()) > 1)
        return;
    ReleasePicture();
}

void MpvVideoDevice::ReleasePicture() {
    releaseArmed_ = false;
    holdTimeout_.stop();
    if (hideFullscreenOnRelease_) {
        hideFullscreenOnRelease_ = false;
        if (!surface_ || surface_->Host() != fullscreen_.get()) fullscreen_->hide();
    }
    hold_.Release();
    // Uncovered, libmpv draws the frame it holds at once while paused, but not while playing
    // (then the picture shows only with a later frame): the play goes on a moment later.
    if (playing_) startDelay_.start();
}

void MpvVideoDevice::StartPlayback(bool notify) {
    if (fileLost_) {
        if (notify) QueueDone(kNotifyAborted);
        return;
    }
    if (atEnd_ || eofReached_) {
        // Playing from the end plays nothing and ends at once.
        atEnd_ = true;
        playing_ = false;
        HideDeviceWindows();
        if (notify) QueueDone(kNotifySuccessful);
        return;
    }
    playing_ = true;
    loaded_.played = true;
    pendingNotify_ = notify;
    UpdatePause();
}

void MpvVideoDevice::EndPendingNotify(int code) {
    if (!pendingNotify_) return;
    pendingNotify_ = false;
    QueueDone(code);
}

void MpvVideoDevice::QueueDone(int code) {
    QMetaObject::invokeMethod(this, [this, code] { emit Done(code); }, Qt::QueuedConnection);
}

}  // namespace cl
