#include "platform/mpv_device_base.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <mpv/client.h>

#include <algorithm>

#include "platform/fullscreen_window.h"

namespace cl {
namespace {

constexpr int kFrameSizeWaitMs = 1000;
constexpr int kSeekTimeoutMs = 2000;
constexpr std::uint64_t kEofReachedReply = 1;
constexpr std::uint64_t kCurrentAoReply = 2;

}  // namespace

MpvDeviceBase::MpvDeviceBase(Options options, QObject* parent)
    : VideoDevice(parent), screen_(options.screen), openTimeoutMs_(options.openTimeoutMs) {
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
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { EndCore(); });
    // Nothing is decoded for a display that sleeps.
    connect(&power_, &DisplayPowerWatcher::AsleepChanged, this, [this] { UpdatePause(); });
}

MpvDeviceBase::~MpvDeviceBase() = default;

// ---- The core ---------------------------------------------------------------------------

bool MpvDeviceBase::EnsureCore() {
    if (ctx_) return true;
    if (quitting_) return false;
    PrepareOutput();
    return CreateCore();
}

bool MpvDeviceBase::CreateCore() {
    ctx_ = mpv_create();
    if (!ctx_) return false;
    // A user's mpv configuration, scripts and key bindings must not change the saver.
    static const char* const kOptions[][2] = {
        {"config", "no"},
        {"load-scripts", "no"},
        {"osc", "no"},
        {"ytdl", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-media-keys", "no"},
        {"osd-level", "0"},
        {"stop-screensaver", "no"},
        {"keep-open", "yes"},       // the last frame stays; eof-reached marks the end
        {"keep-open-pause", "no"},  // else the next clip starts paused
        {"idle", "yes"},
        {"force-window", "yes"},  // keeps the video output between clips (fast opens)
        // Each decoding thread holds frames of its own, and the first frame comes only once
        // every thread has one: four keep up with a 3840x2160 clip at a fraction of the
        // memory and start-up time of one thread per core.
        {"vd-lavc-threads", "4"},
        {"audio-fallback-to-null", "yes"},
        // The desktop sound servers and ALSA; SDL's probe adds about 100 ms where none answers.
        {"ao", "pipewire,pulse,alsa,jack"},
        {"audio-display", "no"},  // cover art is no clip
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"resume-playback", "no"},
        {"save-position-on-quit", "no"},
        {"pause", "yes"},
    };
    for (const auto& option : kOptions) mpv_set_option_string(ctx_, option[0], option[1]);
    SetOutputOptions();
    KeepToClipContent(ctx_);
    if (mpv_initialize(ctx_) < 0 || !StartOutput()) {
        mpv_terminate_destroy(ctx_);
        ctx_ = nullptr;
        return false;
    }
    mpv_observe_property(ctx_, kEofReachedReply, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(ctx_, kCurrentAoReply, "current-ao", MPV_FORMAT_STRING);
    mpv_set_wakeup_callback(ctx_, &MpvDeviceBase::Wakeup, this);
    return true;
}

void MpvDeviceBase::ShutdownCore() {
    if (!ctx_) return;
    mpv_set_wakeup_callback(ctx_, nullptr, nullptr);  // no callback runs after this returns
    StopOutput();
    mpv_terminate_destroy(ctx_);
    ctx_ = nullptr;
    open_ = playing_ = pendingNotify_ = false;
    lowResolutionLook_ = unscaled_ = false;  // a new core starts with libmpv's defaults
    pan_ = QPointF();
    retired_.reset();
    loadState_ = LoadState::Idle;
    CoreEnded();
}

void MpvDeviceBase::EndCore() {
    quitting_ = true;
    ShutdownCore();
}

void MpvDeviceBase::Wakeup(void* device) {
    auto* self = static_cast<MpvDeviceBase*>(device);
    if (self->drainQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->drainQueued_ = false;
            self->Drain();
        },
        Qt::QueuedConnection);
}

void MpvDeviceBase::Drain() {
    while (ctx_) {
        mpv_event* event = mpv_wait_event(ctx_, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        HandleEvent(*event);
    }
}

bool MpvDeviceBase::WaitFor(int timeoutMs, const std::function<bool()>& done) {
    QDeadlineTimer deadline(timeoutMs);
    while (ctx_ && !done()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) return false;
        mpv_event* event = mpv_wait_event(ctx_, static_cast<double>(left) / 1000.0);
        if (event->event_id != MPV_EVENT_NONE) HandleEvent(*event);
    }
    return ctx_ && done();
}

void MpvDeviceBase::HandleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_START_FILE: {
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        startedEntryId_ = start->playlist_entry_id;
        if (loadState_ == LoadState::Waiting && loadEntryId_ < 0) loadEntryId_ = startedEntryId_;
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (loadState_ == LoadState::Waiting && startedEntryId_ == loadEntryId_) loadState_ = LoadState::Loaded;
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (loadState_ == LoadState::Waiting && end->playlist_entry_id == loadEntryId_) {
            loadState_ = LoadState::Failed;
            loadError_ = end->reason == MPV_END_FILE_REASON_ERROR ? ErrorForLoadFailure(end->error) : kErrorInvalidFile;
        } else if (open_ && end->playlist_entry_id == startedEntryId_ && end->reason == MPV_END_FILE_REASON_ERROR) {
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
        } else {
            HandleOutputProperty(event.reply_userdata, *property);
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART: {
        awaitingRestart_ = false;
        const bool first = !restarted_;
        restarted_ = true;
        PlaybackRestarted(first);
        break;
    }
    case MPV_EVENT_VIDEO_RECONFIG:
        OnVideoReconfig();
        break;
    default:
        break;
    }
}

void MpvDeviceBase::OnEndReached() {
    if (!open_ || !playing_) return;
    playing_ = false;
    atEnd_ = true;
    SetPause(true);  // the last frame stays on the screen until the next clip
    EndPendingNotify(kNotifySuccessful);
}

void MpvDeviceBase::OnVideoReconfig() {
    if (!open_) return;
    const QSize size = ReadDisplaySize(ctx_);
    const bool sizeChanged = !size.isEmpty() && size != frameSize_;
    if (sizeChanged) frameSize_ = size;
    VideoReconfigured(sizeChanged);
    if (sizeChanged)
        QMetaObject::invokeMethod(this, [this, size] { emit FrameSizeChanged(size); }, Qt::QueuedConnection);
}

// ---- Commands ---------------------------------------------------------------------------

void MpvDeviceBase::SetSilent(bool silent) {
    silent_ = silent;
    if (ctx_ && open_) {
        int mute = silent ? 1 : 0;
        mpv_set_property(ctx_, "mute", MPV_FORMAT_FLAG, &mute);
    }
}

int MpvDeviceBase::Open(const QString& path) {
    const int error = OpenFile(path);
    if (error != 0) {
        // No picture of an earlier clip stays; a clip that cannot be played ends the
        // full-screen mode: a message must be seen.
        Unload();
        HideDeviceWindows();
        DropPicture();
    }
    return error;
}

int MpvDeviceBase::OpenFile(const QString& fileName) {
    Drain();
    EndPendingNotify(kNotifySuperseded);
    if (open_) Retire();
    if (!EnsureCore()) return kErrorInternal;
    if (const int error = ClipFileError(fileName)) return error;
    const QFileInfo info(fileName);
    if (ReopenRetired(info)) return 0;

    PrepareLoad(info);
    retired_.reset();
    SetOption("aid", silent_ || audioMissing_ ? "no" : "auto");
    int mute = 0;
    mpv_set_property(ctx_, "mute", MPV_FORMAT_FLAG, &mute);
    SetPause(true);
    restarted_ = false;

    // The path goes to libmpv as one argument, never through a command string; made absolute,
    // it never reads as a protocol ("edl://") or an option ("-x.avi").
    loadState_ = LoadState::Waiting;
    loadError_ = 0;
    const std::optional<qint64> entry = StartLoad(ctx_, info.absoluteFilePath());
    if (!entry) {
        loadState_ = LoadState::Idle;
        return kErrorInternal;
    }
    loadEntryId_ = *entry;

    const bool finished = WaitFor(openTimeoutMs_, [this] { return loadState_ != LoadState::Waiting; });
    const LoadState state = loadState_;
    loadState_ = LoadState::Idle;
    if (!finished) {
        const int error = ctx_ ? kErrorNotReady : kErrorInternal;
        Unload();
        return error;
    }
    if (state == LoadState::Failed) return loadError_;
    if (!HasMovingVideo(ctx_)) {
        Unload();
        return kErrorInvalidFile;
    }
    open_ = true;
    playing_ = false;
    atEnd_ = eofReached_ = awaitingRestart_ = fileLost_ = false;
    loaded_ = {info.absoluteFilePath(), info.lastModified(), info.size(), false};
    length_ = static_cast<qint32>(std::max<qint64>(0, ReadInt("estimated-frame-count", 0)));
    // Some files tell their frame size only once the first frame is decoded.
    frameSize_ = ReadDisplaySize(ctx_);
    if (frameSize_.isEmpty()) {
        WaitFor(kFrameSizeWaitMs, [this] { return !ReadDisplaySize(ctx_).isEmpty(); });
        frameSize_ = ReadDisplaySize(ctx_);
    }
    ClipOpened(false);
    return 0;
}

void MpvDeviceBase::Play(PlayMode mode, bool notify) {
    Drain();
    if (!open_) return;
    EndPendingNotify(kNotifySuperseded);
    PlacePicture(mode);
    StartPlayback(notify);
    PlaybackStarted();
}

void MpvDeviceBase::Rewind() {
    Drain();
    if (!open_) return;
    EndPendingNotify(kNotifyAborted);
    SetPause(true);
    playing_ = false;
    if (fileLost_) return;
    const char* args[] = {"seek", "0", "absolute+exact", nullptr};
    atEnd_ = eofReached_ = false;
    awaitingRestart_ = true;
    SeekStarting();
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

void MpvDeviceBase::Stop() {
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

void MpvDeviceBase::Close() {
    Drain();
    EndPendingNotify(kNotifyAborted);
    if (open_) Retire();
    // The full-screen window stays up (black, or the last frame) for the next clip, which
    // saves a black flash and a new mapping per clip; a play in a window hides it. The own
    // window goes.
    ownWindow_->hide();
}

// ---- Status -----------------------------------------------------------------------------

int MpvDeviceBase::Mode() const {
    if (!open_) return kModeNotOpen;
    return playing_ ? kModePlaying : kModeStopped;
}

qint32 MpvDeviceBase::Length() const { return open_ ? length_ : 0; }

qint32 MpvDeviceBase::Position() const {
    if (!open_) return 0;
    if (atEnd_) return length_;
    if (fileLost_) return lostPosition_;
    const qint64 frame = ReadInt("estimated-frame-number", 0);
    return static_cast<qint32>(std::clamp<qint64>(frame, 0, std::max(0, length_ - 1)));
}

QSize MpvDeviceBase::FrameSize() const { return open_ ? frameSize_ : QSize(); }

bool MpvDeviceBase::FullscreenShown() const { return fullscreen_ && fullscreen_->isVisible(); }

// ---- Helpers ----------------------------------------------------------------------------

void MpvDeviceBase::Unload() {
    open_ = playing_ = atEnd_ = eofReached_ = fileLost_ = false;
    length_ = 0;
    frameSize_ = QSize();
    retired_.reset();
    ClipUnloading();
    if (!ctx_) return;
    const char* args[] = {"stop", nullptr};
    mpv_command(ctx_, args);  // synchronous; the video output stays (force-window), black
}

void MpvDeviceBase::Retire() {
    // libmpv keeps the clip, paused where it is; the next open replaces it. (A clip that does
    // not play is paused already; asking libmpv again would wait while it probes the sound.)
    if (playing_) SetPause(true);
    retired_ = RetiredClip{loaded_, length_, frameSize_};
    open_ = playing_ = atEnd_ = eofReached_ = fileLost_ = false;
    length_ = 0;
    frameSize_ = QSize();
}

bool MpvDeviceBase::ReopenRetired(const QFileInfo& info) {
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
    retired_.reset();
    ClipOpened(true);
    return true;
}

void MpvDeviceBase::UpdatePause() {
    if (playing_) SetPause(HoldsPlayBack() || power_.Asleep());
}

void MpvDeviceBase::SetPause(bool pause) {
    if (!ctx_) return;
    int flag = pause ? 1 : 0;
    mpv_set_property(ctx_, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvDeviceBase::SetOption(const char* name, const char* value) {
    if (ctx_) mpv_set_property_string(ctx_, name, value);
}

void MpvDeviceBase::ShowUnscaled(bool unscaled, QPointF pan) {
    if (unscaled == unscaled_ && pan == pan_) return;
    unscaled_ = unscaled;
    pan_ = pan;
    SetOption("video-unscaled", unscaled ? "yes" : "no");
    SetOption("video-pan-x", QByteArray::number(pan.x()).constData());
    SetOption("video-pan-y", QByteArray::number(pan.y()).constData());
}

qint64 MpvDeviceBase::ReadInt(const char* name, qint64 fallback) const {
    int64_t value = 0;
    if (!ctx_ || mpv_get_property(ctx_, name, MPV_FORMAT_INT64, &value) < 0) return fallback;
    return value;
}

void MpvDeviceBase::StartPlayback(bool notify) {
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

void MpvDeviceBase::EndPendingNotify(int code) {
    if (!pendingNotify_) return;
    pendingNotify_ = false;
    QueueDone(code);
}

void MpvDeviceBase::QueueDone(int code) {
    QMetaObject::invokeMethod(this, [this, code] { emit Done(code); }, Qt::QueuedConnection);
}

}  // namespace cl
