/*
 * Keeps the device's state in plain fields and logs each command, even when nothing is open. Play
 * arms a notification if asked; FinishClip and StopEarly set the final position and send it
 * through Complete. Open and Close drop a pending one without sending it.
 */
#include "support/fake_video_device.h"

namespace cl::test {

int FakeVideoDevice::Open(const QString& path) {
    commands << QStringLiteral("Open %1").arg(path);
    pendingNotify_ = false;
    if (failingPaths.contains(path)) {
        // A failed open also leaves the device closed when another clip was open before.
        isOpen = false;
        mode = kModeNotOpen;
        return openError;
    }
    openPath = path;
    isOpen = true;
    position = 0;
    mode = kModeStopped;
    return 0;
}

void FakeVideoDevice::Play(PlayMode playMode, bool notify) {
    QString command = playMode == PlayMode::Fullscreen ? QStringLiteral("Play fullscreen") : QStringLiteral("Play window");
    if (notify) command += QStringLiteral(" notify");
    commands << command;
    pendingNotify_ = notify;
    if (isOpen) mode = kModePlaying;
}

void FakeVideoDevice::Rewind() {
    commands << QStringLiteral("Rewind");
    position = 0;
    if (isOpen) mode = kModeStopped;
}

void FakeVideoDevice::Stop() {
    commands << QStringLiteral("Stop");
    if (isOpen) mode = kModeStopped;
}

void FakeVideoDevice::Close() {
    commands << QStringLiteral("Close");
    isOpen = false;
    mode = kModeNotOpen;
    position = 0;
    pendingNotify_ = false;
}

void FakeVideoDevice::FinishClip() {
    position = clipLength;
    mode = kModeStopped;
    Complete(kNotifySuccessful);
}

void FakeVideoDevice::StopEarly() {
    position = clipLength / 2;
    mode = kModeStopped;
    Complete(kNotifyAborted);
}

void FakeVideoDevice::Complete(int code) {
    if (!pendingNotify_) return;
    // Cleared before the signal, since a slot on Done may call Play and arm the next notification.
    pendingNotify_ = false;
    emit Done(code);
}

}  // namespace cl::test
