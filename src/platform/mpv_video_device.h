#pragma once
// The video device over libmpv drawing into a native X window (MpvDeviceBase holds the core,
// its events and the open clip; this adds where the picture goes).
//
// The core is also ended when the display window holding the picture is destroyed, before the
// X window libmpv draws into goes with it. libmpv draws into a native surface (MpvVideoSurface)
// that moves between the display window, the device's own window (no display window) and the
// full-screen window of the 240-line mode; the X window libmpv draws into stays the same
// throughout, so its video output is created once.
//
// Between two clips the picture never goes black and never shows at a size or place of
// another clip: the closed clip stays loaded, paused at its last frame, until the next Open
// replaces it there; the windows the picture shows in are held (PictureHold) from that Open
// until libmpv has taken the new clip's place and size after Play. A clip that follows a
// full-screen one into the full screen is in its place at once and needs no hold.

#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <memory>

#include "platform/mpv_device_base.h"
#include "platform/picture_hold.h"

class QFileInfo;

namespace cl {

class MpvVideoSurface;

class MpvVideoDevice : public MpvDeviceBase {
    Q_OBJECT
public:
    static constexpr int kHoldTimeoutMs = 1000;  // the longest a picture is held between clips
    static constexpr int kStartAfterReleaseMs = 15;  // a released picture shows before it plays

    explicit MpvVideoDevice(QObject* parent = nullptr) : MpvVideoDevice(Options{}, parent) {}
    explicit MpvVideoDevice(Options options, QObject* parent = nullptr);
    ~MpvVideoDevice() override;

    void SetDisplayWindow(WindowHandle* window) override;

private:
    static constexpr std::uint64_t kOsdWidthReply = kFirstOutputReply;
    static constexpr std::uint64_t kOsdHeightReply = kFirstOutputReply + 1;

    void PrepareOutput() override;
    void SetOutputOptions() override;
    bool StartOutput() override;
    void CoreEnded() override;
    void HandleOutputProperty(std::uint64_t reply, const mpv_event_property& property) override;
    void PlaybackRestarted(bool first) override;
    void VideoReconfigured(bool sizeChanged) override;
    void PrepareLoad(const QFileInfo& info) override;
    void ClipOpened(bool reopened) override;
    void PlacePicture(PlayMode mode) override;
    void PlaybackStarted() override;
    bool HoldsPlayBack() const override;
    void HideDeviceWindows() override;

    qint64 ReadFrameLines() const;
    void PlaceForWindow();
    void PlaceForFullscreen();
    void ShowFirstFullscreen();
    void SetLowResolutionLook(bool on);
    void UpdateLowResolutionFilter();
    void SetLowResolutionFilter(bool on);
    bool LowResolutionFilterWanted() const;
    bool StaysInFullscreen(const QFileInfo& info) const;
    void HoldPicture(QWidget* window);
    bool SurfaceMovesTo(QWidget* host) const;
    void ShowCropped();
    void ReleaseWhenDrawn();
    void TryRelease();
    bool DrawsAt(QSize size) const;  // libmpv last drew at size (its OSD size)
    void ReleasePicture();

    MpvVideoSurface* surface_ = nullptr;

    bool lowResolutionFilter_ = false;  // the look's filter is set (a clip of more than 240 lines)
    qint64 frameLines_ = 0;  // the decoded frame's height

    // The held picture, and what its release waits for.
    PictureHold hold_;
    QTimer holdTimeout_;
    QTimer startDelay_;
    bool releaseArmed_ = false;
    bool hideFullscreenOnRelease_ = false;
    QSize drawnSize_;  // the size libmpv last drew at (its OSD size)
};

}  // namespace cl
