#pragma once
// Message boxes and the system beep, behind an interface so that tests can answer a box and
// see what was shown.

#include <QString>

#include "platform/window_handle.h"

namespace cl {

enum class MessageIcon { None, Stop, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// One of the player's stop messages: its number (1 to 5, the player's MessageM1 to
// MessageM5) and the names its text shows ("" where it shows none).
struct StopMessage {
    int number = 0;
    QString group;
    QString clip;
    bool operator==(const StopMessage&) const = default;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Modal over parent (nullptr: application-modal). "\r\n", "\n\r", "\r" and "\n" show as
    // line breaks. Ok and OkCancel answer Ok unless cancelled; YesNo answers Yes only when Yes
    // was chosen (No is its default button, and Escape answers No).
    virtual MessageAnswer Show(WindowHandle* parent, MessageIcon icon, MessageButtons buttons,
                               const QString& title, const QString& text) = 0;
    virtual void Beep() = 0;
    // A stop message (a Stop icon and Ok): text is its wording, message what it is. Shown as
    // any box unless the boxes do something else with the message itself.
    virtual MessageAnswer ShowStop(WindowHandle* parent, const QString& title, const QString& text,
                                   const StopMessage& message) {
        static_cast<void>(message);
        return Show(parent, MessageIcon::Stop, MessageButtons::Ok, title, text);
    }
};

}  // namespace cl
