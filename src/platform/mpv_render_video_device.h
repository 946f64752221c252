#pragma once
// The video device over libmpv's render API, for desktops where libmpv cannot draw into a
// window of ours (Wayland) and for X displays whose OpenGL is drawn by the processor, where it
// costs a fraction of libmpv's OpenGL output (platform/video_output.h): libmpv renders each
// frame into memory (SoftwareFrameRenderer) and a plain widget (VideoCanvas) shows it in the
// display window, the device's own window or the full-screen window of the 240-line mode. MpvDeviceBase holds the core, its events and the
// open clip, with the commands, notices and error numbers of MpvVideoDevice.
//
// The picture never goes black between clips and never shows at another clip's size or
// place: the canvas keeps the last frame it was given where it was, and takes a new frame
// only when it belongs to the clip now loaded, has been decoded since its load (or seek, or
// change of look) and has the size of the place the last Play chose; with that frame the
// canvas moves to the new place. The next clip's open waits (briefly) for the frame libmpv is
// handing over, and shows it first: at times that is the clip's last frame.

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include "platform/mpv_device_base.h"
#include "platform/mpv_sw_renderer.h"

class QFileInfo;

namespace cl {

class VideoCanvas;

class MpvRenderVideoDevice : public MpvDeviceBase {
    Q_OBJECT
public:
    // The longest the last picture waits for the next one (a clip whose frames never come).
    static constexpr int kFirstFrameWaitMs = 1000;
    // The longest an open waits for the frame libmpv is handing over (one frame's time at 10
    // frames a second).
    static constexpr int kLastFrameWaitMs = 100;

    explicit MpvRenderVideoDevice(QObject* parent = nullptr) : MpvRenderVideoDevice(Options{}, parent) {}
    explicit MpvRenderVideoDevice(Options options, QObject* parent = nullptr);
    ~MpvRenderVideoDevice() override;

    void SetDisplayWindow(WindowHandle* window) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetOutputOptions() override;
    bool StartOutput() override;
    void StopOutput() override;
    void CoreEnded() override;
    void PlaybackRestarted(bool first) override;
    void VideoReconfigured(bool sizeChanged) override;
    void PrepareLoad(const QFileInfo& info) override;
    void ClipUnloading() override;
    void DropPicture() override;
    void PlacePicture(PlayMode mode) override;
    void SeekStarting() override;
    void HideDeviceWindows() override;

    void SetLowResolutionLook(bool on);
    // Where frames go: the window, the picture's rectangle in it; no window, nowhere.
    void Target(QWidget* host);
    void Retarget();
    void ClearTarget();
    void AwaitFreshFrame();  // frames rendered before now are not shown
    // Whether the frame is shown.
    bool OnFrame(const QImage& frame, quint64 generation);
    // The frame libmpv hands over now is the clip's last one at times: it shows before the
    // next clip's open.
    void ShowLastFrame();

    bool lowResolutionFilter_ = false;  // the look's filter is set (a clip of more than 240 lines)
    SoftwareFrameRenderer renderer_;
    QPointer<VideoCanvas> canvas_;

    // The picture: where the last Play put it, and which frames may show there.
    QPointer<QWidget> targetHost_;
    QRect targetRect_;
    QSize renderSize_;  // of the frames for it (fewer lines in the 240-line look)
    quint64 generation_ = 0;
    QTimer firstFrameWait_;
};

}  // namespace cl
