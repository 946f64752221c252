#pragma once
// The stop messages of a run inside a host's window (XScreenSaver, xsecurelock): no box can be
// answered there, so the message shows as text centred in frmVideo, in the box's wording, and
// goes to standard error. It stays until the host ends the run (SIGTERM, or its window goes):
// a module that ended by itself would look to the host like one that crashed, and xsecurelock
// would start it again and again.

#include "platform/message_boxes.h"

namespace cl {

class FrmVideo;

// The same inside the screen locker's window: the locker keeps the stop message, by its
// number and clip, until the lock has ended ("held"), and the run goes on to its end at once.
// No text goes to the locker: it shows the program's own wording for the number.
class HeldMessages : public MessageBoxes {
public:
    void SetReportFd(int fd) { reportFd_ = fd; }
    MessageAnswer Show(WindowHandle*, MessageIcon, MessageButtons, const QString&, const QString&) override {
        return MessageAnswer::Ok;
    }
    MessageAnswer ShowStop(WindowHandle* parent, const QString& title, const QString& text,
                           const StopMessage& message) override;
    void Beep() override {}

private:
    int reportFd_ = -1;
};

class HostedMessages : public MessageBoxes {
public:
    void SetWindow(FrmVideo* window) { window_ = window; }

    // Shows the text in the window and returns only when that window closes or every event
    // loop is left; with no window, at once.
    MessageAnswer Show(WindowHandle* parent, MessageIcon icon, MessageButtons buttons, const QString& title,
                       const QString& text) override;
    void Beep() override {}

    bool Shown() const { return shown_; }

private:
    FrmVideo* window_ = nullptr;
    bool shown_ = false;
};

}  // namespace cl
