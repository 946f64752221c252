#include "platform/mpv_render_video_device.h"

#include <QEvent>
#include <QWidget>
#include <mpv/client.h>

#include <algorithm>

#include "platform/mpv_clip_rules.h"
#include "platform/fullscreen_window.h"
#include "platform/qt_window_handle.h"
#include "platform/session_platform.h"
#include "platform/video_canvas.h"

namespace cl {
namespace {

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

MpvRenderVideoDevice::MpvRenderVideoDevice(Options options, QObject* parent) : MpvDeviceBase(options, parent) {
    firstFrameWait_.setSingleShot(true);
    firstFrameWait_.setInterval(kFirstFrameWaitMs);
    connect(&firstFrameWait_, &QTimer::timeout, this, [this] {
        // No fresh frame came: what libmpv has now shows rather than the old picture for good.
        restarted_ = true;
        Retarget();
    });
    EnsureCore();
}

MpvRenderVideoDevice::~MpvRenderVideoDevice() {
    EndCore();
    delete canvas_.data();
}

// ---- The core's video output ------------------------------------------------------------

void MpvRenderVideoDevice::SetOutputOptions() {
    static const char* const kOptions[][2] = {
        {"vo", "libmpv"},
        // Scaled by the processor (a window other than the clip's size): cheap scalers.
        {"sws-scaler", "bilinear"},
        {"zimg-scaler", "bilinear"},
    };
    for (const auto& option : kOptions) mpv_set_option_string(ctx_, option[0], option[1]);
    // Frames are drawn by the processor: decoded by the GPU they are copied back.
    SetMessagesAndDecoding(ctx_, true);
}

bool MpvRenderVideoDevice::StartOutput() {
    if (!renderer_.Start(ctx_, this, [this](const QImage& frame, quint64 generation) { OnFrame(frame, generation); }))
        return false;
    // The target survives a new core: the next Play sets it again.
    if (!renderSize_.isEmpty()) renderer_.SetTarget(renderSize_, generation_);
    return true;
}

void MpvRenderVideoDevice::StopOutput() { renderer_.Stop(); }

void MpvRenderVideoDevice::CoreEnded() {
    firstFrameWait_.stop();
    lowResolutionFilter_ = false;  // a new core starts with libmpv's defaults
}

void MpvRenderVideoDevice::PlaybackRestarted(bool first) {
    if (!first) return;
    // The frame just decoded is the first that may show: render it again, since the one
    // rendered with it may have reached us before this notice.
    firstFrameWait_.stop();
    Retarget();
}

void MpvRenderVideoDevice::VideoReconfigured(bool sizeChanged) {
    // Some clips tell their lines only now: the look's filter follows.
    if (lowResolutionLook_) SetLowResolutionLook(true);
    if (sizeChanged && targetHost_) Retarget();
}

// ---- The picture ------------------------------------------------------------------------

void MpvRenderVideoDevice::SetDisplayWindow(WindowHandle* handle) {
    // The picture stays where it is until the next play.
    display_ = WidgetOf(handle);
}

void MpvRenderVideoDevice::PrepareLoad(const QFileInfo& /*info*/) {
    // The earlier clip's last frame stays where it is until this one's first frame is placed.
    ShowLastFrame();
    ClearTarget();
    AwaitFreshFrame();
}

void MpvRenderVideoDevice::ClipUnloading() { ClearTarget(); }

void MpvRenderVideoDevice::DropPicture() {
    if (canvas_) canvas_->Clear();
}

void MpvRenderVideoDevice::PlacePicture(PlayMode mode) {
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
}

void MpvRenderVideoDevice::SeekStarting() { AwaitFreshFrame(); }

void MpvRenderVideoDevice::SetLowResolutionLook(bool on) {
    if (!ctx_) return;
    lowResolutionLook_ = on;
    // The frames are rendered at no more than 240 lines anyway (LowResolutionSize): the filter
    // only keeps a larger clip's frame from being scaled smoothly first. A clip of 240 lines or
    // fewer goes without (with it, libmpv at times never showed a clip's last frame).
    const bool filter = on && ReadDecodedLines(ctx_) > kLowResolutionLines;
    if (filter == lowResolutionFilter_) return;
    lowResolutionFilter_ = filter;
    AwaitFreshFrame();  // libmpv makes the frame again with the new filter
    SetOption("vf", filter ? kLowResolutionFilter : "");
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

void MpvRenderVideoDevice::ShowLastFrame() {
    // Timed by its sound, a clip ends for libmpv as its last frame goes to the video output,
    // which hands the frame over only at the frame's time: an open right then would leave the
    // frame before it on the screen. The last frame shows now, painted at once, since the open
    // keeps this thread busy until the next clip's first frame. Only in the picture's place: a
    // target moved since (the window, after the clip closed) takes no frame before the next clip.
    if (!ctx_ || !targetHost_ || !canvas_ || !canvas_->isVisible() || canvas_->Host() != targetHost_ ||
        canvas_->geometry() != targetRect_)
        return;
    const SoftwareFrameRenderer::Frame last = renderer_.FinishFrame(kLastFrameWaitMs);
    if (!last.image.isNull() && OnFrame(last.image, last.generation)) canvas_->repaint();
}

bool MpvRenderVideoDevice::OnFrame(const QImage& frame, quint64 generation) {
    if (generation != generation_ || !restarted_ || !targetHost_ || frame.size() != renderSize_) return false;
    QWidget* host = targetHost_;
    if (!canvas_) canvas_ = new VideoCanvas;
    canvas_->ShowFrame(host, targetRect_, frame);
    if (host == fullscreen_.get()) {
        if (!fullscreen_->isVisible()) fullscreen_->ShowOverScreen();
    } else {
        // The full screen kept the last frame until the picture showed in its window.
        fullscreen_->hide();
    }
    return true;
}

void MpvRenderVideoDevice::HideDeviceWindows() {
    // The full-screen mode ends with the play; no frame brings it back before the next play.
    fullscreen_->hide();
    if (targetHost_ == fullscreen_.get()) ClearTarget();
    // On Wayland the player's window is the mode's screen (no host's): the picture goes with
    // the mode, as it does with the device's own window.
    if (IsWayland() && lowResolutionLook_ && targetHost_ && targetHost_ == screen_) {
        ClearTarget();
        DropPicture();
    }
}

}  // namespace cl
