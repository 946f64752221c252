#pragma once
// The video device over libmpv.
//
// One libmpv core per device, created with the device and ended before the X windows it
// draws into go away (when the display window holding the picture is destroyed, when the
// application is about to quit, or with the device). libmpv draws into a native surface
// (MpvVideoSurface) that moves between the display window, the device's own window (no
// display window) and the full-screen window of the 240-line mode; the X window libmpv
// draws into stays the same throughout, so its video output is created once.
//
// All calls run on the GUI thread. libmpv's wakeup callback only queues a drain of its
// event queue onto that thread; Open and Back wait for their own events in place (bounded).
// Done is always delivered from the event loop, never from inside a command.
//
// Between two clips the picture never goes black and never shows at a size or place of
// another clip: Close keeps the clip loaded in libmpv, paused at its last frame, and the next
// Open replaces it there; the windows the picture shows in are held (PictureHold) from that
// Open until libmpv has taken the new clip's place and size after Play. A clip that follows a
// full-screen one into the full screen is in its place at once and needs no hold. A clip closed
// before it ever played (the playlist's probe of the first clip) opens again without a second
// load.
//
// Error numbers (MCI's): 275 file not found, 296 not a playable video (unknown format, no
// video track, a still image), 348 file not readable, 276 the open did not finish in time,
// 277 libmpv failed, 304 no file name.

#include <QDateTime>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "platform/display_power.h"
#include "platform/picture_hold.h"
#include "platform/video_device.h"

struct mpv_handle;
struct mpv_event;
class QFileInfo;

namespace cl {

class MpvVideoSurface;
class FullscreenWindow;
class OwnVideoWindow;

class MpvVideoDevice : public VideoDevice {
    Q_OBJECT
public:
    static constexpr int kErrorFileNotFound = 275;      // MCIERR_FILE_NOT_FOUND
    static constexpr int kErrorNotReady = 276;          // MCIERR_DEVICE_NOT_READY
    static constexpr int kErrorInternal = 277;          // MCIERR_INTERNAL
    static constexpr int kErrorInvalidFile = 296;       // MCIERR_INVALID_FILE
    static constexpr int kErrorFilenameRequired = 304;  // MCIERR_FILENAME_REQUIRED
    static constexpr int kErrorFileRead = 348;          // MCIERR_FILE_READ

    static constexpr int kHoldTimeoutMs = 1000;  // the longest a picture is held between clips
    static constexpr int kStartAfterReleaseMs = 15;  // a released picture shows before it plays

    struct Options {
        int openTimeoutMs = 5000;  // how long Open waits for libmpv's answer
        // The window the 240-line mode fills (a host's window); nullptr: a full-screen window
        // of the device's own over the primary screen.
        QWidget* screen = nullptr;
    };

    explicit MpvVideoDevice(QObject* parent = nullptr) : MpvVideoDevice(Options{}, parent) {}
    explicit MpvVideoDevice(Options options, QObject* parent = nullptr);
    ~MpvVideoDevice() override;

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
    // While the display sleeps a playing clip is paused (it still reports playing, neither
    // ended nor stopped) and goes on when the display comes on.
    DisplayPowerWatcher& DisplayPower() { return power_; }

private:
    int OpenFile(const QString& path);
    enum class LoadState { Idle, Waiting, Loaded, Failed };

    bool EnsureCore();
    bool CreateCore();
    void ShutdownCore();
    static void Wakeup(void* device);
    void Drain();
    void HandleEvent(const mpv_event& event);
    void OnEndReached();
    void OnVideoReconfig();

    // Waits for libmpv's events until done() holds or the time is up; false on timeout.
    bool WaitFor(int timeoutMs, const std::function<bool()>& done);

    // The file libmpv has loaded, and whether it ever played.
    struct LoadedFile {
        QString path;
        QDateTime modified;
        qint64 size = 0;
        bool played = false;
    };
    // A closed clip that stays loaded (see the head of this file).
    struct RetiredClip {
        LoadedFile file;
        qint32 length = 0;
        QSize frameSize;
    };

    void Unload();
    void Retire();
    bool ReopenRetired(const QFileInfo& info);
    void ApplyOpenSettings();
    bool CheckVideoTrack();
    QSize ReadFrameSize() const;
    QSize ReadDemuxedFrameSize() const;
    qint64 ReadFrameLines() const;
    void UpdatePause();
    void SetPause(bool pause);
    void SetOption(const char* name, const char* value);
    qint64 ReadInt(const char* name, qint64 fallback) const;

    void PlaceForWindow();
    void PlaceForFullscreen();
    void ShowFirstFullscreen();
    void SetLowResolutionLook(bool on);
    void UpdateLowResolutionFilter();
    void SetLowResolutionFilter(bool on);
    bool LowResolutionFilterWanted() const;
    bool StaysInFullscreen(const QFileInfo& info) const;
    void HideDeviceWindows();
    void HoldPicture(QWidget* window);
    bool SurfaceMovesTo(QWidget* host) const;
    void ShowCropped();
    void ReleaseWhenDrawn();
    void TryRelease();
    void ReleasePicture();
    void StartPlayback(bool notify);
    void EndPendingNotify(int code);
    void QueueDone(int code);

    mpv_handle* ctx_ = nullptr;
    std::atomic<bool> drainQueued_{false};
    bool quitting_ = false;

    MpvVideoSurface* surface_ = nullptr;
    std::unique_ptr<FullscreenWindow> fullscreen_;
    std::unique_ptr<OwnVideoWindow> ownWindow_;
    QPointer<QWidget> display_;

    const int openTimeoutMs_;
    QPointer<QWidget> screen_;
    bool silent_ = false;

    // State of the open clip.
    bool open_ = false;
    bool playing_ = false;
    bool pendingNotify_ = false;
    bool atEnd_ = false;
    bool eofReached_ = false;
    bool awaitingRestart_ = false;
    bool lowResolutionLook_ = false;
    bool lowResolutionFilter_ = false;  // the look's filter is set (a clip of more than 240 lines)
    QPointF cropPan_;  // where libmpv moves a cropped picture; (0, 0) uncropped
    bool cropped_ = false;
    bool audioMissing_ = false;
    bool fileLost_ = false;  // libmpv dropped the open clip after a read error
    qint32 lostPosition_ = 0;
    qint32 length_ = 0;
    QSize frameSize_;
    qint64 frameLines_ = 0;  // the decoded frame's height

    LoadedFile loaded_;
    std::optional<RetiredClip> retired_;

    // The held picture, and what its release waits for.
    PictureHold hold_;
    QTimer holdTimeout_;
    QTimer startDelay_;
    bool releaseArmed_ = false;
    bool hideFullscreenOnRelease_ = false;
    bool restarted_ = false;  // the loaded clip's first frame is decoded
    QSize drawnSize_;         // the size libmpv last drew at (its OSD size)

    DisplayPowerWatcher power_;

    // The load Open waits for.
    LoadState loadState_ = LoadState::Idle;
    int loadError_ = 0;
    qint64 loadEntryId_ = -1;
    qint64 startedEntryId_ = -1;
};

}  // namespace cl
