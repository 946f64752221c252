#pragma once
// A video device that records its commands, for fast tests of the player's rules. Opens fail
// for paths in failingPaths; a test ends a clip with FinishClip() or StopEarly().

#include <QRect>
#include <QSet>
#include <QStringList>

#include "platform/video_device.h"

namespace cl::test {

class FakeVideoDevice : public VideoDevice {
    Q_OBJECT
public:
    void SetDeviceType(const QString& type) override { deviceType = type; }
    void SetFileName(const QString& path) override { fileName = path; }
    void SetShareable(bool value) override { shareable = value; }
    void SetTimeFormat(int format) override { timeFormat = format; }
    void SetSilent(bool value) override { silent = value; }
    void SetDisplayWindow(QWidget* window) override { displayWindow = window; }
    void SetNotify(bool value) override { notify = value; }
    void SetFrames(qint32 value) override { frames = value; }

    void Open() override;
    void Play() override;
    void Back() override;
    void Stop() override;
    void Close() override;

    int Mode() const override { return mode; }
    qint32 Length() const override { return isOpen ? clipLength : 0; }
    qint32 Position() const override { return position; }
    int Error() const override { return error; }
    QString FileName() const override { return fileName; }
    QRect WhereSource() const override { return QRect(0, 0, frameSize.width(), frameSize.height()); }
    void SendString(const QString& command) override;

    // The playing clip reaches its end: Position = Length, stopped, Done if asked for.
    void FinishClip();
    // The playing clip stops before its end (a click in full-screen mode).
    void StopEarly();

    QStringList commands;      // "Open <path> <type>", "Play", "Back <frames>", "Stop", "Close", "String <text>"
    QSet<QString> failingPaths;
    QString deviceType;
    QString fileName;
    bool shareable = true;
    int timeFormat = 0;
    bool silent = false;
    QWidget* displayWindow = nullptr;
    bool notify = false;
    qint32 frames = 0;
    int mode = kModeNotOpen;
    qint32 clipLength = 50;
    qint32 position = 0;
    int error = 0;
    bool isOpen = false;
    QSize frameSize{320, 240};

private:
    void Complete(int code);
    bool pendingNotify_ = false;
};

}  // namespace cl::test
