#include "platform/mpv_render_video_device.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFileInfo>
#include <QWidget>
#include <mpv/client.h>

#include <algorithm>

#include "platform/fullscreen_window.h"
#include "platform/qt_window_handle.h"
#include "platform/video_canvas.h"

namespace cl {
namespace {

constexpr int kFrameSizeWaitMs = 1000;
constexpr int kSeekTimeoutMs = 2000;
constexpr qint64 kEofReachedReply = 1;
constexpr qint64 kCurrentAoReply = 2;

// The frame at its aspect, as large as fits in area, centred.
QRect FitInto(QSize frame, const QRect& area) {
    if (frame.isEmpty()) return area;
    const QSize size = frame.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2,
                 size.width(), size.height());
}

// The frames libmpv renders for the 240-line look: the picture's aspect in at most 240 lines,
// which the canvas enlarges pixel by pixel.
QSize LowResolutionSize(QSize frame, QSize picture) {
    const int lines = std::min({frame.height(), kLowResolutionLines, picture.height()});
    if (lines <= 0 || picture.isEmpty()) return picture;
    return QSize(std::max(1, (picture.width() * lines + picture.height() / 2) / picture.height()), lines);
}

// The part of rect (in host's coordinates) inside the windows around host, up to its top level.
QRect PartInsideWindow(const QWidget* host, const QRect& rect) {
    QRect part = rect;
    QPoint offset;  // host's position in the widget reached
    for (const QWidget* w = host; !w->isWindow() && w->parentWidget() != nullptr; w = w->parentWidget()) {
        offset += w->pos();
        part &= w->parentWidget()->rect().translated(-offset);
    }
    return part;
}

}  // namespace

MpvRenderVideoDevice::MpvRenderVideoDevice(Options options, QObject* parent)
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
    firstFrameWait_.setSingleShot(true);
    firstFrameWait_.setInterval(kFirstFrameWaitMs);
    connect(&firstFrameWait_, &QTimer::timeout, this, [this] {
        // No fresh frame came: what libmpv has now shows rather than the old picture for good.
        restarted_ = true;
        Retarget();
    });
    connect(&power_, &DisplayPowerWatcher::AsleepChanged, this, [this] { UpdatePause(); });
    EnsureCore();
}

MpvRenderVideoDevice::~MpvRenderVideoDevice() {
    quitting_ = true;
    ShutdownCore();
    delete canvas_.data();
}

// ---- The core ---------------------------------------------------------------------------

bool MpvRenderVideoDevice::EnsureCore() {
    if (ctx_) return true;
    if (quitting_) return false;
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
        {"input-media-keys", "no"},
        {"osd-level", "0"},
        {"stop-screensaver", "no"},
        {"keep-open", "yes"},       // the last frame stays; eof-reached marks the end
        {"keep-open-pause", "no"},  // else the next clip starts paused
        {"idle", "yes"},
        {"force-window", "yes"},  // keeps the video output between clips (fast opens)
        // Frames are drawn by the processor: decoded by the GPU they would be copied back.
        {"hwdec", "auto-copy-safe"},
        {"vd-lavc-threads", "4"},
        {"vo", "libmpv"},
        {"audio-fallback-to-null", "yes"},
        {"ao", "pipewire,pulse,alsa,jack"},
        {"audio-display", "no"},  // cover art is no clip
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"resume-playback", "no"},
        {"save-position-on-quit", "no"},
        {"pause", "yes"},
        // Scaled by the processor (a window other than the clip's size): cheap scalers.
        {"sws-scaler", "bilinear"},
        {"zimg-scaler", "bilinear"},
    };
    for (const auto& option : kOptions) mpv_set_option_string(ctx_, option[0], option[1]);
    KeepToClipContent(ctx_);
    if (mpv_initialize(ctx_) < 0 ||
        !renderer_.Start(ctx_, this, [this](const QImage& frame, quint64 generation) { OnFrame(frame, generation); })) {
        mpv_terminate_destroy(ctx_);
        ctx_ = nullptr;
        return false;
    }
    mpv_observe_property(ctx_, kEofReachedReply, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(ctx_, kCurrentAoReply, "current-ao", MPV_FORMAT_STRING);
    mpv_set_wakeup_callback(ctx_, &MpvRenderVideoDevice::Wakeup, this);
    // The target survives a new core: the next Play sets it again.
    if (!renderSize_.isEmpty()) renderer_.SetTarget(renderSize_, generation_);
    return true;
}

void MpvRenderVideoDevice::ShutdownCore() {
    if (!ctx_) return;
    mpv_set_wakeup_callback(ctx_, nullptr, nullptr);  // no callback runs after this returns
    renderer_.Stop();
    mpv_terminate_destroy(ctx_);
    ctx_ = nullptr;
    open_ = playing_ = pendingNotify_ = false;
    lowResolutionLook_ = unscaled_ = false;  // a new core starts with libmpv's defaults
    pan_ = QPointF();
    retired_.reset();
    loadState_ = LoadState::Idle;
    firstFrameWait_.stop();
}

void MpvRenderVideoDevice::Wakeup(void* device) {
    auto* self = static_cast<MpvRenderVideoDevice*>(device);
    if (self->drainQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->drainQueued_ = false;
            self->Drain();
        },
        Qt::QueuedConnection);
}

void MpvRenderVideoDevice::Drain() {
    while (ctx_) {
        mpv_event* event = mpv_wait_event(ctx_, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        HandleEvent(*event);
    }
}

bool MpvRenderVideoDevice::WaitFor(int timeoutMs, const std::function<bool()>& done) {
    QDeadlineTimer deadline(timeoutMs);
    while (ctx_ && !done()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) return false;
        mpv_event* event = mpv_wait_event(ctx_, static_cast<double>(left) / 1000.0);
        if (event->event_id != MPV_EVENT_NONE) HandleEvent(*event);
    }
    return ctx_ && done();
}

void MpvRenderVideoDevice::HandleEvent(const mpv_event& event) {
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
            // A read error in the middle of the clip: it stays open, stopped before its end.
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
            // No audio output: decide once and play later clips without sound.
            if (!silent_ && property->format == MPV_FORMAT_STRING &&
                qstrcmp(*static_cast<char**>(property->data), "null") == 0)
                audioMissing_ = true;
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        awaitingRestart_ = false;
        if (!restarted_) {
            // The frame just decoded is the first that may show: render it again, since the
            // one rendered with it may have reached us before this notice.
            restarted_ = true;
            firstFrameWait_.stop();
            Retarget();
        }
        break;
    case MPV_EVENT_VIDEO_RECONFIG:
        OnVideoReconfig();
        break;
    default:
        break;
    }
}

void MpvRenderVideoDevice::OnEndReached() {
    if (!open_ || !playing_) return;
    playing_ = false;
    atEnd_ = true;
    SetPause(true);  // the last frame stays until the next clip
    EndPendingNotify(kNotifySuccessful);
}

void MpvRenderVideoDevice::OnVideoReconfig() {
    if (!open_) return;
    const QSize size = ReadDisplaySize(ctx_);
    if (size.isEmpty() || size == frameSize_) return;
    frameSize_ = size;
    if (targetHost_) Retarget();
    QMetaObject::invokeMethod(this, [this, size] { emit FrameSizeChanged(size); }, Qt::QueuedConnection);
}

// ---- Commands ---------------------------------------------------------------------------

void MpvRenderVideoDevice::SetSilent(bool silent) {
    silent_ = silent;
    if (ctx_ && open_) {
        int mute = silent ? 1 : 0;
        mpv_set_property(ctx_, "mute", MPV_FORMAT_FLAG, &mute);
    }
}

void MpvRenderVideoDevice::SetDisplayWindow(WindowHandle* handle) {
    // The picture stays where it is until the next play.
    display_ = WidgetOf(handle);
}

int MpvRenderVideoDevice::Open(const QString& path) {
    const int error = OpenFile(path);
    if (error != 0) {
        // No picture of an earlier clip stays; a clip that cannot be played ends the
        // full-screen mode: a message must be seen.
        Unload();
        HideDeviceWindows();
        if (canvas_) canvas_->Clear();
    }
    return error;
}

int MpvRenderVideoDevice::OpenFile(const QString& fileName) {
    Drain();
    EndPendingNotify(kNotifySuperseded);
    if (open_) Retire();
    if (!EnsureCore()) return kErrorInternal;
    if (const int error = ClipFileError(fileName)) return error;
    const QFileInfo info(fileName);
    if (ReopenRetired(info)) return 0;

    // The earlier clip's last frame stays where it is until this one's first frame is placed.
    retired_.reset();
    ClearTarget();
    AwaitFreshFrame();
    mpv_set_property_string(ctx_, "aid", silent_ || audioMissing_ ? "no" : "auto");
    int mute = 0;
    mpv_set_property(ctx_, "mute", MPV_FORMAT_FLAG, &mute);
    SetPause(true);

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
    return 0;
}

void MpvRenderVideoDevice::Play(PlayMode mode, bool notify) {
    Drain();
    if (!open_) return;
    EndPendingNotify(kNotifySuperseded);
    SetLowResolutionLook(mode == PlayMode::Fullscreen);
    if (mode == PlayMode::Fullscreen) {
        ownWindow_->hide();
        if (screen_) {
            Target(screen_);
        } else {
            fullscreen_->CoverScreen();
            Target(fullscreen_.get());
            // Nothing to keep on the screen: black until the first frame.
            if (!canvas_ || !canvas_->isVisible()) fullscreen_->ShowOverScreen();
        }
    } else {
        const bool ownWindow = !display_ && !screen_;
        if (ownWindow) {
            ownWindow_->ShowCentred(frameSize_);
        } else {
            ownWindow_->hide();
        }
        Target(display_ ? display_.data() : screen_ ? screen_.data() : ownWindow_.get());
    }
    if (!restarted_) firstFrameWait_.start();
    StartPlayback(notify);
}

void MpvRenderVideoDevice::Rewind() {
    Drain();
    if (!open_) return;
    EndPendingNotify(kNotifyAborted);
    SetPause(true);
    playing_ = false;
    if (fileLost_) return;
    const char* args[] = {"seek", "0", "absolute+exact", nullptr};
    atEnd_ = eofReached_ = false;
    awaitingRestart_ = true;
    AwaitFreshFrame();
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

void MpvRenderVideoDevice::Stop() {
    Drain();
    if (open_ && playing_) {
        SetPause(true);
        playing_ = false;
        // Stopped before its end: the full-screen mode ends.
        HideDeviceWindows();
    }
    EndPendingNotify(kNotifyAborted);
}

void MpvRenderVideoDevice::Close() {
    Drain();
    EndPendingNotify(kNotifyAborted);
    if (open_) Retire();
    // The full-screen window stays up (the last frame) for the next clip; the own window goes.
    ownWindow_->hide();
}

// ---- Status -----------------------------------------------------------------------------

int MpvRenderVideoDevice::Mode() const {
    if (!open_) return kModeNotOpen;
    return playing_ ? kModePlaying : kModeStopped;
}

qint32 MpvRenderVideoDevice::Length() const { return open_ ? length_ : 0; }

qint32 MpvRenderVideoDevice::Position() const {
    if (!open_) return 0;
    if (atEnd_) return length_;
    if (fileLost_) return lostPosition_;
    const qint64 frame = ReadInt("estimated-frame-number", 0);
    return static_cast<qint32>(std::clamp<qint64>(frame, 0, std::max(0, length_ - 1)));
}

QSize MpvRenderVideoDevice::FrameSize() const { return open_ ? frameSize_ : QSize(); }

bool MpvRenderVideoDevice::FullscreenShown() const { return fullscreen_ && fullscreen_->isVisible(); }

// ---- Helpers ----------------------------------------------------------------------------

void MpvRenderVideoDevice::Unload() {
    open_ = playing_ = atEnd_ = eofReached_ = fileLost_ = false;
    length_ = 0;
    frameSize_ = QSize();
    retired_.reset();
    ClearTarget();
    if (!ctx_) return;
    const char* args[] = {"stop", nullptr};
    mpv_command(ctx_, args);
}

void MpvRenderVideoDevice::Retire() {
    // libmpv keeps the clip, paused where it is; the next open replaces it.
    if (playing_) SetPause(true);
    retired_ = RetiredClip{loaded_, length_, frameSize_};
    open_ = playing_ = atEnd_ = eofReached_ = fileLost_ = false;
    length_ = 0;
    frameSize_ = QSize();
}

bool MpvRenderVideoDevice::ReopenRetired(const QFileInfo& info) {
    // Only a clip that never played is still at its first frame, as a new open would leave it.
    if (!retired_ || retired_->file.played || retired_->file.path != info.absoluteFilePath() ||
        retired_->file.modified != info.lastModified() || retired_->file.size != info.size())
        return false;
    int idle = 1;
    if (mpv_get_property(ctx_, "idle-active", MPV_FORMAT_FLAG, &idle) < 0 || idle) return false;
    int mute = silent_ ? 1 : 0;
    mpv_set_property(ctx_, "mute", MPV_FORMAT_FLAG, &mute);
    open_ = true;
    playing_ = false;
    atEnd_ = eofReached_ = awaitingRestart_ = fileLost_ = false;
    loaded_ = retired_->file;
    length_ = retired_->length;
    frameSize_ = retired_->frameSize;
    retired_.reset();
    return true;
}

void MpvRenderVideoDevice::SetPause(bool pause) {
    if (!ctx_) return;
    int flag = pause ? 1 : 0;
    mpv_set_property(ctx_, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvRenderVideoDevice::UpdatePause() {
    // Nothing is decoded for a display that sleeps.
    if (playing_) SetPause(power_.Asleep());
}

void MpvRenderVideoDevice::SetOption(const char* name, const char* value) {
    if (ctx_) mpv_set_property_string(ctx_, name, value);
}

qint64 MpvRenderVideoDevice::ReadInt(const char* name, qint64 fallback) const {
    int64_t value = 0;
    if (!ctx_ || mpv_get_property(ctx_, name, MPV_FORMAT_INT64, &value) < 0) return fallback;
    return value;
}

void MpvRenderVideoDevice::SetLowResolutionLook(bool on) {
    if (on == lowResolutionLook_ || !ctx_) return;
    lowResolutionLook_ = on;
    AwaitFreshFrame();  // libmpv makes the frame again with the new filter
    SetOption("vf", on ? kLowResolutionFilter : "");
}

void MpvRenderVideoDevice::Target(QWidget* host) {
    if (targetHost_ != host) {
        if (targetHost_) targetHost_->removeEventFilter(this);
        targetHost_ = host;
        host->installEventFilter(this);  // a new size or place of the window moves the picture
    }
    Retarget();
}

void MpvRenderVideoDevice::Retarget() {
    // A new place or size: frames rendered for the old one are not shown.
    ++generation_;
    const QRect picture = targetHost_ ? FitInto(frameSize_, targetHost_->rect()) : QRect();
    // A picture at its own size that is larger than the window around its display window is
    // rendered only where it shows: libmpv draws it unscaled into that part, its centre moved
    // to where the picture's centre lies.
    const QRect shown = targetHost_ && !lowResolutionLook_ && picture.size() == frameSize_
                            ? PartInsideWindow(targetHost_, picture)
                            : picture;
    QPointF pan;
    if (shown != picture && !shown.isEmpty()) {
        const QPointF offset = QRectF(picture).center() - QRectF(shown).center();
        pan = QPointF(offset.x() / picture.width(), offset.y() / picture.height());
    }
    ShowUnscaled(shown != picture && !shown.isEmpty(), pan);  // before frames of the new size
    targetRect_ = shown;
    renderSize_ = lowResolutionLook_ ? LowResolutionSize(frameSize_, targetRect_.size()) : targetRect_.size();
    if (ctx_) renderer_.SetTarget(renderSize_, generation_);
}

void MpvRenderVideoDevice::ShowUnscaled(bool unscaled, QPointF pan) {
    if (unscaled == unscaled_ && pan == pan_) return;
    unscaled_ = unscaled;
    pan_ = pan;
    SetOption("video-unscaled", unscaled ? "yes" : "no");
    SetOption("video-pan-x", QByteArray::number(pan.x()).constData());
    SetOption("video-pan-y", QByteArray::number(pan.y()).constData());
}

void MpvRenderVideoDevice::ClearTarget() {
    if (targetHost_) targetHost_->removeEventFilter(this);
    targetHost_ = nullptr;
    Retarget();
}

void MpvRenderVideoDevice::AwaitFreshFrame() {
    restarted_ = false;
    ++generation_;
    // Counted from the play (or seek) on: an open may take longer than the wait.
    if (playing_ || targetHost_) firstFrameWait_.start();
}

bool MpvRenderVideoDevice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == targetHost_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) Retarget();
    return false;
}

void MpvRenderVideoDevice::OnFrame(const QImage& frame, quint64 generation) {
    if (generation != generation_ || !restarted_ || !targetHost_ || frame.size() != renderSize_) return;
    QWidget* host = targetHost_;
    if (!canvas_) canvas_ = new VideoCanvas;
    canvas_->ShowFrame(host, targetRect_, frame);
    if (host == fullscreen_.get()) {
        if (!fullscreen_->isVisible()) fullscreen_->ShowOverScreen();
    } else {
        // The full screen kept the last frame until the picture showed in its window.
        fullscreen_->hide();
    }
}

void MpvRenderVideoDevice::HideDeviceWindows() {
    // The full-screen mode ends with the play; no frame brings it back before the next play.
    fullscreen_->hide();
    if (targetHost_ == fullscreen_.get()) ClearTarget();
}

void MpvRenderVideoDevice::StartPlayback(bool notify) {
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

void MpvRenderVideoDevice::EndPendingNotify(int code) {
    if (!pendingNotify_) return;
    pendingNotify_ = false;
    QueueDone(code);
}

void MpvRenderVideoDevice::QueueDone(int code) {
    QMetaObject::invokeMethod(this, [this, code] { emit Done(code); }, Qt::QueuedConnection);
}

}  // namespace cl
