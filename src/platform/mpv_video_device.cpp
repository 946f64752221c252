#include "platform/mpv_video_device.h"

#include <QFileInfo>
#include <QWidget>
#include <mpv/client.h>

#include <cmath>

#include "platform/fullscreen_window.h"
#include "platform/mpv_clip_rules.h"
#include "platform/mpv_video_surface.h"
#include "platform/qt_window_handle.h"
#include "platform/qt_xcb.h"

namespace cl {

MpvVideoDevice::MpvVideoDevice(Options options, QObject* parent) : MpvDeviceBase(options, parent) {
    holdTimeout_.setSingleShot(true);
    holdTimeout_.setInterval(kHoldTimeoutMs);
    connect(&holdTimeout_, &QTimer::timeout, this, [this] { ReleasePicture(); });
    startDelay_.setSingleShot(true);
    startDelay_.setInterval(kStartAfterReleaseMs);
    connect(&startDelay_, &QTimer::timeout, this, [this] { UpdatePause(); });
    EnsureCore();
}

MpvVideoDevice::~MpvVideoDevice() {
    EndCore();
    if (surface_) {
        surface_->SetDestroyingHandler({});
        delete surface_;
    }
}

// ---- The core's video output ------------------------------------------------------------

void MpvVideoDevice::PrepareOutput() {
    if (surface_) return;
    QWidget* parent = display_ ? display_.data() : screen_ ? screen_.data() : ownWindow_.get();
    surface_ = new MpvVideoSurface(parent);
    // libmpv makes its window at the size of ours. In a window of the device's own (hidden, and
    // of Qt's default size) it takes the screen's size, which the full screen will ask of it:
    // else the first full-screen play resizes it just before it shows, and libmpv's first
    // frame may come at the old size, in the corner of the screen.
    if (parent == ownWindow_.get()) {
        fullscreen_->CoverScreen();
        surface_->ResizeNow(fullscreen_->size());
    }
    surface_->SetDestroyingHandler([this] {
        // The display window holding the picture is being destroyed: end libmpv while
        // its window still exists; the next Open makes a new core and surface.
        ShutdownCore();
        surface_ = nullptr;
    });
    surface_->show();
}

void MpvVideoDevice::SetOutputOptions() {
    static const char* const kOptions[][2] = {
        {"input-cursor", "no"},  // else libmpv's window takes the mouse clicks
        {"cursor-autohide", "no"},
        {"vo", "gpu"},
        {"opengl-sw", "yes"},  // accept Mesa's software renderer (Xvfb, no GPU)
    };
    for (const auto& option : kOptions) mpv_set_option_string(ctx_, option[0], option[1]);
    SetMessagesAndDecoding(ctx_, false);
    int64_t wid = surface_->DrawableId();
    mpv_set_option(ctx_, "wid", MPV_FORMAT_INT64, &wid);
}

bool MpvVideoDevice::StartOutput() {
    // The size libmpv draws at: it follows a new window size only after a while.
    mpv_observe_property(ctx_, kOsdWidthReply, "osd-width", MPV_FORMAT_INT64);
    mpv_observe_property(ctx_, kOsdHeightReply, "osd-height", MPV_FORMAT_INT64);
    return true;
}

void MpvVideoDevice::CoreEnded() {
    lowResolutionFilter_ = false;
    ReleasePicture();
}

void MpvVideoDevice::HandleOutputProperty(std::uint64_t reply, const mpv_event_property& property) {
    if (reply != kOsdWidthReply && reply != kOsdHeightReply) return;
    const qint64 value = property.format == MPV_FORMAT_INT64 ? *static_cast<int64_t*>(property.data) : 0;
    if (reply == kOsdWidthReply)
        drawnSize_.setWidth(static_cast<int>(value));
    else
        drawnSize_.setHeight(static_cast<int>(value));
    TryRelease();
}

void MpvVideoDevice::PlaybackRestarted(bool /*first*/) { TryRelease(); }

void MpvVideoDevice::VideoReconfigured(bool /*sizeChanged*/) { frameLines_ = ReadFrameLines(); }

// ---- The picture ------------------------------------------------------------------------

void MpvVideoDevice::SetDisplayWindow(WindowHandle* handle) {
    QWidget* window = WidgetOf(handle);
    display_ = window;
    // The picture stays where it is until the next play: the full-screen window keeps it until
    // a play in a window, and a window it leaves (nullptr) keeps the last frame, not the black
    // behind it, until the next clip is placed. With no clip loaded the move shows nothing.
    if (surface_ && window && !FullscreenShown() && !open_ && !HasRetiredClip()) surface_->PlaceInto(window);
}

void MpvVideoDevice::PrepareLoad(const QFileInfo& info) {
    // The earlier clip's last frame stays on the screen while this one loads and is placed.
    if (HasRetiredClip() && surface_ && surface_->isVisible() && !StaysInFullscreen(info)) HoldPicture(surface_);
}

void MpvVideoDevice::ClipOpened(bool reopened) {
    frameLines_ = ReadFrameLines();
    // Unheld, a clip that needs another filter must not show its first frame without it.
    if (!reopened && !hold_.Active() && LowResolutionFilterWanted() != lowResolutionFilter_ && surface_ &&
        surface_->isVisible())
        HoldPicture(surface_);
}

void MpvVideoDevice::PlacePicture(PlayMode mode) {
    if (mode == PlayMode::Fullscreen)
        PlaceForFullscreen();
    else
        PlaceForWindow();
    FlushToXServer();  // libmpv follows the new place and size from the X server's events
}

void MpvVideoDevice::PlaybackStarted() { ReleaseWhenDrawn(); }

bool MpvVideoDevice::HoldsPlayBack() const {
    // A play held back by a held picture goes on once it is released: its first frame shows,
    // paused, and the clip starts from it.
    return hold_.Active() || startDelay_.isActive();
}

qint64 MpvVideoDevice::ReadFrameLines() const { return ReadDecodedLines(ctx_); }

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
    // No picture to keep: the screen is black until the first frame. libmpv's window has had the
    // screen's size since the surface was made (see PrepareOutput), so it never draws at another
    // and needs no hold (held, the first frame showed only 100 ms after the release: libmpv's
    // first drawing with the full-screen look is slow to reach a window that was covered). Where
    // libmpv last drew at another size, the screen is held until it has drawn at this one:
    // libmpv follows a new size on a thread of its own, and a frame it draws before that shows
    // at the old size, in the corner.
    surface_->ResizeNow(fullscreen_->size());
    FlushToXServer();
    if (!DrawsAt(surface_->DrawableSize())) HoldPicture(fullscreen_.get());
    // libmpv draws a frame it holds already, once its window shows, only with the next one (after
    // the sound has started): with the look's filter it makes the frame again at once, at the
    // new size. A later clip that needs no filter goes without.
    SetLowResolutionFilter(true);
    fullscreen_->ShowOverScreen();
    surface_->PlaceInto(fullscreen_.get());
    ShowCropped();
    if (hold_.Active()) HoldPicture(fullscreen_.get());  // over the surface just placed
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
    ShowUnscaled(cropped, pan);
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
    if (!releaseArmed_ || !restarted_ || !surface_ || !DrawsAt(surface_->DrawableSize())) return;
    ReleasePicture();
}

bool MpvVideoDevice::DrawsAt(QSize size) const {
    return std::abs(drawnSize_.width() - size.width()) <= 1 && std::abs(drawnSize_.height() - size.height()) <= 1;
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

}  // namespace cl
