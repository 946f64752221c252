#pragma once
// The multimedia device control, in the terms of the MCI control it stands for.
//
// Properties are set first, then a command runs with them; Error() tells the outcome of the
// last command (0 success). Positions and lengths count frames. The Done signal is the
// completion notice of a command given while Notify was true.

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace cl {

class VideoDevice : public QObject {
    Q_OBJECT
public:
    static constexpr int kModeNotOpen = 524;
    static constexpr int kModeStopped = 525;
    static constexpr int kModePlaying = 526;
    static constexpr int kTimeFormatFrames = 3;
    static constexpr int kNotifySuccessful = 1;
    static constexpr int kNotifySuperseded = 2;
    static constexpr int kNotifyAborted = 4;

    using QObject::QObject;
    ~VideoDevice() override = default;

    virtual void SetDeviceType(const QString& type) = 0;  // "AVIVideo", "QTWVideo" or empty
    virtual void SetFileName(const QString& path) = 0;
    virtual void SetShareable(bool shareable) = 0;
    virtual void SetTimeFormat(int format) = 0;
    virtual void SetSilent(bool silent) = 0;              // mutes every clip opened later too
    // The window the picture is drawn into, filling it; nullptr gives the device a window
    // of its own.
    virtual void SetDisplayWindow(QWidget* window) = 0;
    virtual void SetNotify(bool notify) = 0;              // the next command sends Done
    virtual void SetFrames(qint32 frames) = 0;            // step count of Back

    // Synchronous open of FileName; Error() != 0 when the file is missing, unreadable or
    // holds no video.
    virtual void Open() = 0;
    virtual void Play() = 0;
    virtual void Back() = 0;   // step back Frames frames (to the first frame for Length)
    virtual void Stop() = 0;
    virtual void Close() = 0;

    virtual int Mode() const = 0;        // kModeStopped, kModePlaying, or kModeNotOpen
    virtual qint32 Length() const = 0;   // frames of the open clip
    virtual qint32 Position() const = 0; // equals Length at the natural end
    virtual int Error() const = 0;
    virtual QString FileName() const = 0;

    // MCI_WHERE with MCI_DGV_WHERE_SOURCE: the clip's frame rectangle in pixels.
    virtual QRect WhereSource() const = 0;

    // mciSendString: "play \"PATH\" window", "play \"PATH\" fullscreen" or "play \"PATH\" "
    // for the clip open under PATH. Returns at once; the result is not reported.
    virtual void SendString(const QString& command) = 0;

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
