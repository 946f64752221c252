#pragma once
// What both video devices over libmpv do alike: the libmpv core and its event loop, and the
// open clip from Open to Close with its Done notices. A device adds where the picture goes
// (its windows, the 240-line look, how the last picture waits for the next clip's) through the
// hooks below; the commands themselves are all here.
//
// One libmpv core per device, created with the device (the device's constructor calls
// EnsureCore) and ended before the windows it draws into go away: when the application is
// about to quit, with the device (its destructor calls EndCore), or when a device ends it
// (ShutdownCore); the next Open then makes a new one.
//
// All calls run on the GUI thread. libmpv's wakeup callback only queues a drain of its event
// queue onto that thread; Open and Rewind wait for their own events in place (bounded).
// Done is always delivered from the event loop, never from inside a command.
//
// Close keeps the clip loaded in libmpv, paused at its last frame, and the next Open replaces
// it there. A clip closed before it ever played (the playlist's probe of the first clip) opens
// again without a second load.
//
// Error numbers (MCI's): 275 file not found, 296 not a playable video (unknown format, no
// video track, a still image), 348 file not readable, 276 the open did not finish in time,
// 277 libmpv failed, 304 no file name.

#include <QDateTime>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/display_power.h"
#include "platform/mpv_clip_rules.h"
#include "platform/video_device.h"

struct mpv_handle;
struct mpv_event;
struct mpv_event_property;
class QFileInfo;
class QWidget;

namespace cl {

class FullscreenWindow;
class OwnVideoWindow;

class MpvDeviceBase : public VideoDevice {
    Q_OBJECT
public:
    static constexpr int kErrorFileNotFound = MciError::kFileNotFound;
    static constexpr int kErrorNotReady = MciError::kNotReady;
    static constexpr int kErrorInternal = MciError::kInternal;
    static constexpr int kErrorInvalidFile = MciError::kInvalidFile;
    static constexpr int kErrorFilenameRequired = MciError::kFilenameRequired;
    static constexpr int kErrorFileRead = MciError::kFileRead;

    struct Options {
        int openTimeoutMs = 5000;  // how long Open waits for libmpv's answer
        // The window the 240-line mode fills (a host's window, or on Wayland the player's own
        // full-screen window); nullptr: a full-screen window of the device's own over the
        // primary screen.
        QWidget* screen = nullptr;
    };

    ~MpvDeviceBase() override;

    void SetSilent(bool silent) final;

    int Open(const QString& path) final;
    void Play(PlayMode mode, bool notify) final;
    void Rewind() final;
    void Stop() final;
    void Close() final;

    int Mode() const final;
    qint32 Length() const final;
    qint32 Position() const final;
    QSize FrameSize() const final;

    // True once a clip with sound found no audio output; later clips skip sound altogether.
    bool AudioOutputMissing() const { return audioMissing_; }
    // Whether the 240-line full-screen window is showing.
    bool FullscreenShown() const;
    // While the display sleeps a playing clip is paused (it still reports playing, neither
    // ended nor stopped) and goes on when the display comes on.
    DisplayPowerWatcher& DisplayPower() { return power_; }

protected:
    MpvDeviceBase(Options options, QObject* parent);

    // Makes the core unless there is one (or the application quits); false when libmpv fails.
    bool EnsureCore();
    // Ends the core; the open clip and the retired one are gone with it.
    void ShutdownCore();
    // Ends the core for good (the device goes); a device's destructor calls it first, while
    // its hooks still run.
    void EndCore();
    // Waits for libmpv's events until done() holds or the time is up; false on timeout.
    bool WaitFor(int timeoutMs, const std::function<bool()>& done);
    void Drain();
    // Holds the play back or lets it go on, as the display and HoldsPlayBack say.
    void UpdatePause();
    void SetOption(const char* name, const char* value);
    // Unscaled, libmpv shows the picture at its own size (only a part of it when it is larger
    // than where it shows), its centre moved by pan (libmpv's video-pan-x and -y); libmpv is
    // told only of a change.
    void ShowUnscaled(bool unscaled, QPointF pan);
    bool HasRetiredClip() const { return retired_.has_value(); }

    // Observed property replies from here on are the device's own (HandleOutputProperty).
    static constexpr std::uint64_t kFirstOutputReply = 16;

    // ---- Hooks: what each device does its own way -----------------------------------------
    // Before a new core is made.
    virtual void PrepareOutput() {}
    // Before mpv_initialize: the video output and the options that go with it.
    virtual void SetOutputOptions() = 0;
    // Right after mpv_initialize; false ends the new core again.
    virtual bool StartOutput() { return true; }
    // Right before the core is destroyed, and right after (a new core starts with libmpv's
    // defaults).
    virtual void StopOutput() {}
    virtual void CoreEnded() = 0;
    // A change of a property the device observed with a reply of its own.
    virtual void HandleOutputProperty(std::uint64_t /*reply*/, const mpv_event_property& /*property*/) {}
    // The loaded clip's frame is decoded after its load or a seek; restarted_ is set now
    // (first: it was clear, since the load or since the device cleared it).
    virtual void PlaybackRestarted(bool first) = 0;
    // libmpv made its video output again for the open clip (sizeChanged: frameSize_ is new).
    virtual void VideoReconfigured(bool /*sizeChanged*/) {}
    // Open is about to load info's file in place of the retired clip (still known here).
    virtual void PrepareLoad(const QFileInfo& info) = 0;
    // Open has opened a clip: loaded now, or the retired one again (reopened).
    virtual void ClipOpened(bool /*reopened*/) {}
    // libmpv is about to drop the clip it holds (a failed open).
    virtual void ClipUnloading() {}
    // A failed open ends: no picture of an earlier clip may stay.
    virtual void DropPicture() {}
    // Play: the picture moves to its place for mode, before the play starts; after it.
    virtual void PlacePicture(PlayMode mode) = 0;
    virtual void PlaybackStarted() {}
    // Rewind's seek is about to start.
    virtual void SeekStarting() {}
    // Whether a play must wait beyond a sleeping display.
    virtual bool HoldsPlayBack() const { return false; }
    // The full-screen mode ends: a play stopped before its end (or played from it), a clip
    // that failed, input between two clips.
    virtual void HideDeviceWindows() = 0;

    // ---- What the devices share ------------------------------------------------------------
    mpv_handle* ctx_ = nullptr;
    std::unique_ptr<FullscreenWindow> fullscreen_;
    std::unique_ptr<OwnVideoWindow> ownWindow_;
    QPointer<QWidget> display_;
    QPointer<QWidget> screen_;

    bool open_ = false;
    bool playing_ = false;
    bool lowResolutionLook_ = false;  // the 240-line look is set (by the device; a new core has none)
    // The loaded clip's frame is decoded since its load (a device clears it where it waits for
    // a frame made again: a seek, a new look).
    bool restarted_ = false;
    QSize frameSize_;

private:
    enum class LoadState { Idle, Waiting, Loaded, Failed };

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

    bool CreateCore();
    static void Wakeup(void* device);
    void HandleEvent(const mpv_event& event);
    void OnEndReached();
    void OnVideoReconfig();

    int OpenFile(const QString& path);
    void Unload();
    void Retire();
    bool ReopenRetired(const QFileInfo& info);
    void SetPause(bool pause);
    qint64 ReadInt(const char* name, qint64 fallback) const;
    void StartPlayback(bool notify);
    void EndPendingNotify(int code);
    void QueueDone(int code);

    std::atomic<bool> drainQueued_{false};
    bool quitting_ = false;
    const int openTimeoutMs_;
    bool silent_ = false;

    // State of the open clip.
    bool pendingNotify_ = false;
    bool atEnd_ = false;
    bool eofReached_ = false;
    bool awaitingRestart_ = false;
    bool audioMissing_ = false;
    bool fileLost_ = false;  // libmpv dropped the open clip after a read error
    qint32 lostPosition_ = 0;
    qint32 length_ = 0;
    LoadedFile loaded_;
    std::optional<RetiredClip> retired_;

    // What libmpv was told of the picture's scale and place (ShowUnscaled).
    bool unscaled_ = false;
    QPointF pan_;

    DisplayPowerWatcher power_;

    // The load Open waits for.
    LoadState loadState_ = LoadState::Idle;
    int loadError_ = 0;
    qint64 loadEntryId_ = -1;
    qint64 startedEntryId_ = -1;
};

}  // namespace cl
