#pragma once
// The video device over libmpv's render API, for desktops where libmpv cannot draw into a
// window of ours (Wayland): libmpv renders each frame into memory (SoftwareFrameRenderer) and
// a plain widget (VideoCanvas) shows it in the display window, the device's own window or the
// full-screen window of the 240-line mode. Commands, notices and error numbers are those of
// MpvVideoDevice.
//
// All calls run on the GUI thread; libmpv's wakeup callback only queues a drain of its event
// queue onto that thread, and Open and Rewind wait for their own events in place (bounded).
// Done is always delivered from the event loop, never from inside a command.
//
// The picture never goes black between clips and never shows at another clip's size or
// place: the canvas keeps the last frame it was given where it was, and takes a new frame
// only when it belongs to the clip now loaded, has been decoded since its load (or seek, or
// change of look) and has the size of the place the last Play chose; with that frame the
// canvas moves to the new place. A clip closed before it ever played opens again without a
// second load.

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "platform/display_power.h"
#include "platform/mpv_clip_rules.h"
#include "platform/mpv_sw_renderer.h"
#include "platform/video_device.h"

struct mpv_handle;
struct mpv_event;
class QFileInfo;

namespace cl {

class FullscreenWindow;
class OwnVideoWindow;
class VideoCanvas;

class MpvRenderVideoDevice : public VideoDevice {
    Q_OBJECT
public:
    static constexpr int kErrorFileNotFound = MciError::kFileNotFound;
    static constexpr int kErrorNotReady = MciError::kNotReady;
    static constexpr int kErrorInternal = MciError::kInternal;
    static constexpr int kErrorInvalidFile = MciError::kInvalidFile;
    static constexpr int kErrorFilenameRequired = MciError::kFilenameRequired;
    static constexpr int kErrorFileRead = MciError::kFileRead;

    // The longest the last picture waits for the next one (a clip whose frames never come).
    static constexpr int kFirstFrameWaitMs = 1000;

    struct Options {
        int openTimeoutMs = 5000;  // how long Open waits for libmpv's answer
        // The window the 240-line mode fills (a host's window); nullptr: a full-screen window
        // of the device's own.
        QWidget* screen = nullptr;
    };

    explicit MpvRenderVideoDevice(QObject* parent = nullptr) : MpvRenderVideoDevice(Options{}, parent) {}
    explicit MpvRenderVideoDevice(Options options, QObject* parent = nullptr);
    ~MpvRenderVideoDevice() override;

    void SetSilent(bool silent) override;
    void SetDisplayWindow(WindowHandle* window) override;

    int Open(const QString& path) override;
    void Play(PlayMode mode, bool notify) override;
    void Rewind() override;
    void Stop() override;
    void Close() override;

    int Mode() const override;
    qint32 Length() const override;
    qint32 Position() const override;
    QSize FrameSize() const override;

    // True once a clip with sound found no audio output; later clips skip sound altogether.
    bool AudioOutputMissing() const { return audioMissing_; }
    // Whether the 240-line full-screen window is showing.
    bool FullscreenShown() const;
    // While the display sleeps a playing clip is paused (it still reports playing).
    DisplayPowerWatcher& DisplayPower() { return power_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class LoadState { Idle, Waiting, Loaded, Failed };

    bool EnsureCore();
    void ShutdownCore();
    static void Wakeup(void* device);
    void Drain();
    bool WaitFor(int timeoutMs, const std::function<bool()>& done);
    void HandleEvent(const mpv_event& event);
    void OnEndReached();
    void OnVideoReconfig();

    int OpenFile(const QString& path);
    struct LoadedFile {
        QString path;
        QDateTime modified;
        qint64 size = 0;
        bool played = false;
    };
    struct RetiredClip {
        LoadedFile file;
        qint32 length = 0;
        QSize frameSize;
    };
    void Unload();
    void Retire();
    bool ReopenRetired(const QFileInfo& info);
    void SetPause(bool pause);
    void UpdatePause();
    void SetOption(const char* name, const char* value);
    qint64 ReadInt(const char* name, qint64 fallback) const;
    void SetLowResolutionLook(bool on);

    // Where frames go: the window, the picture's rectangle in it; no window, nowhere.
    void Target(QWidget* host);
    void Retarget();
    void ClearTarget();
    void ShowUnscaled(bool unscaled, QPointF pan);
    void AwaitFreshFrame();  // frames rendered before now are not shown
    void OnFrame(const QImage& frame, quint64 generation);
    void HideDeviceWindows();
    void StartPlayback(bool notify);
    void EndPendingNotify(int code);
    void QueueDone(int code);

    mpv_handle* ctx_ = nullptr;
    SoftwareFrameRenderer renderer_;
    std::atomic<bool> drainQueued_{false};
    bool quitting_ = false;

    std::unique_ptr<FullscreenWindow> fullscreen_;
    std::unique_ptr<OwnVideoWindow> ownWindow_;
    QPointer<VideoCanvas> canvas_;
    QPointer<QWidget> display_;
    const int openTimeoutMs_;
    QPointer<QWidget> screen_;
    bool silent_ = false;

    bool open_ = false;
    bool playing_ = false;
    bool pendingNotify_ = false;
    bool atEnd_ = false;
    bool eofReached_ = false;
    bool awaitingRestart_ = false;
    bool lowResolutionLook_ = false;
    bool audioMissing_ = false;
    bool fileLost_ = false;
    qint32 lostPosition_ = 0;
    qint32 length_ = 0;
    QSize frameSize_;
    LoadedFile loaded_;
    std::optional<RetiredClip> retired_;

    // The picture: where the last Play put it, and which frames may show there.
    QPointer<QWidget> targetHost_;
    QRect targetRect_;
    QSize renderSize_;  // of the frames for it (fewer lines in the 240-line look)
    bool unscaled_ = false;  // libmpv shows a part of the picture at its own size
    QPointF pan_;
    quint64 generation_ = 0;
    bool restarted_ = false;  // the loaded clip's frame is decoded since its load or seek
    QTimer firstFrameWait_;

    DisplayPowerWatcher power_;

    LoadState loadState_ = LoadState::Idle;
    int loadError_ = 0;
    qint64 loadEntryId_ = -1;
    qint64 startedEntryId_ = -1;
};

}  // namespace cl
