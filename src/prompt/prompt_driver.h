#pragma once
// Turns the input the screen locker forwards into events for the dialog on the screen. The
// locker keeps the keyboard and pointer grabs and the X focus; the prompt's windows never get
// an X event of their own. The events are delivered straight to the dialog's widgets, not
// queued as the X server's would be, so nothing outside the dialog (an accessibility bridge
// among them) sees them.
//
// Input that comes while no dialog is attached (before the first shows, between the
// enter-password dialog and the notice) waits, up to 256 events, and goes to the next dialog
// the moment it is attached.

#include <QPointer>
#include <deque>

#include "platform/lock_child.h"

namespace cl {

class DialogFrame;

class PromptDriver {
public:
    // The dialog in frame takes the input from now on; what waited goes to it first.
    void Attach(DialogFrame& frame);
    // Input waits again (the dialog is closing).
    void Detach();
    void Deliver(const ForwardedInput& input);

    std::size_t Waiting() const { return waiting_.size(); }

private:
    void DeliverKey(const ForwardedInput& input);
    void DeliverButton(const ForwardedInput& input);

    QPointer<DialogFrame> frame_;
    std::deque<ForwardedInput> waiting_;
    Qt::MouseButtons buttons_;
};

}  // namespace cl
