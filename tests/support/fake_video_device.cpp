#include "support/fake_video_device.h"

namespace cl::test {

void FakeVideoDevice::Open() {
    commands << QStringLiteral("Open %1 %2").arg(fileName, deviceType);
    if (failingPaths.contains(fileName)) {
        error = 275;  // MCIERR_FILE_NOT_FOUND
        isOpen = false;
        mode = kModeNotOpen;
        return;
    }
    error = 0;
    isOpen = true;
    position = 0;
    mode = kModeStopped;
}

void FakeVideoDevice::Play() {
    commands << QStringLiteral("Play");
    pendingNotify_ = notify;
    notify = false;
    if (isOpen) mode = kModePlaying;
}

void FakeVideoDevice::Back() {
    commands << QStringLiteral("Back %1").arg(frames);
    position = std::max(0, position - frames);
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

void FakeVideoDevice::SendString(const QString& command) {
    commands << QStringLiteral("String %1").arg(command);
    if (isOpen && command.startsWith(QLatin1String("play "))) mode = kModePlaying;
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
    pendingNotify_ = false;
    emit Done(code);
}

}  // namespace cl::test
