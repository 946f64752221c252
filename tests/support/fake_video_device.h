#pragma once
// A video device that records its commands, for fast tests of the player's rules. Opens fail
// for paths in failingPaths; a test ends a clip with FinishClip() or StopEarly().

#include <QSet>
#include <QStringList>

#include "platform/video_device.h"

namespace cl::test {

class FakeVideoDevice : public VideoDevice {
    Q_OBJECT
public:
    void SetSilent(bool value) override { silent = value; }
    void SetDisplayWindow(WindowHandle* window) override { displayWindow = window; }

    int Open(const QString& path) override;
    void Play(PlayMode mode, bool notify) override;
    void Rewind() override;
    void Stop() override;
    void Close() override;

    int Mode() const override { return mode; }
    qint32 Length() const override { return isOpen ? clipLength : 0; }
    qint32 Position() const override { return position; }
    QSize FrameSize() const override { return isOpen ? frameSize : QSize(); }

    // The playing clip reaches its end: Position = Length, stopped, Done if asked for.
    void FinishClip();
    // The playing clip stops before its end (a click in full-screen mode).
    void StopEarly();

    // "Open <path>", "Play window", "Play fullscreen", "Play window notify", "Rewind", "Stop",
    // "Close".
    QStringList commands;
    QSet<QString> failingPaths;
    int openError = 275;  // what a failing open returns (MCI's file not found)
    QString openPath;
    bool silent = false;
    WindowHandle* displayWindow = nullptr;
    int mode = kModeNotOpen;
    qint32 clipLength = 50;
    qint32 position = 0;
    bool isOpen = false;
    QSize frameSize{320, 240};

private:
    void Complete(int code);
    bool pendingNotify_ = false;
};

}  // namespace cl::test
