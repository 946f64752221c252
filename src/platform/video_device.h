#pragma once
// The video device: the multimedia control and the command strings the design plays clips
// with, as typed calls. Positions and lengths count frames.
//
// Open loads a clip and tells at once whether it can be played. Play starts it in a window
// (the display window, or the device's own when none is set) or in the 240-line full-screen
// mode; with notify, Done follows once when the play ends, whether it reached the end or a
// later command superseded or aborted it. A clip plays what its file holds and nothing else:
// a file that only refers to other files or to the network fails its open.

#include <QObject>
#include <QSize>
#include <QString>

#include "platform/window_handle.h"

namespace cl {

enum class PlayMode {
    Window,      // centred in the display window (or the device's own window)
    Fullscreen,  // the 240-line look over the whole screen; a click, Escape or space stop it
};

class VideoDevice : public QObject {
    Q_OBJECT
public:
    static constexpr int kModeNotOpen = 524;
    static constexpr int kModeStopped = 525;
    static constexpr int kModePlaying = 526;
    static constexpr int kNotifySuccessful = 1;
    static constexpr int kNotifySuperseded = 2;
    static constexpr int kNotifyAborted = 4;

    using QObject::QObject;
    ~VideoDevice() override = default;

    // Mutes the open clip and every clip opened later.
    virtual void SetSilent(bool silent) = 0;
    // The window a clip played in window mode fills; nullptr gives the device a window of its
    // own. The picture already shown stays where it is until the next play.
    virtual void SetDisplayWindow(WindowHandle* window) = 0;

    // Closes any open clip and opens path, waiting (bounded) until it is known to play.
    // Returns 0, or the error number when the file is missing, unreadable, holds no video or
    // only refers to other media.
    virtual int Open(const QString& path) = 0;
    virtual void Play(PlayMode mode, bool notify) = 0;
    virtual void Rewind() = 0;  // stopped at the first frame
    virtual void Stop() = 0;
    virtual void Close() = 0;

    virtual int Mode() const = 0;         // kModeStopped, kModePlaying, or kModeNotOpen
    virtual qint32 Length() const = 0;    // frames of the open clip
    virtual qint32 Position() const = 0;  // equals Length at the natural end
    // The open clip's frame size in pixels (MCI_WHERE of the source); empty when not known.
    virtual QSize FrameSize() const = 0;

signals:
    void Done(int notifyCode);
    // A key press or click on a window of the device's own while no clip plays in it (the
    // full-screen window keeps the last frame between clips): input for the screen under it.
    void InputBetweenClips();
    // The open clip's frame size became known or changed after Open returned (some files
    // tell it only with the first decoded frame); a window layout may be redone.
    void FrameSizeChanged(QSize frameSize);
};

}  // namespace cl
