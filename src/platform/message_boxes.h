#pragma once
// Message boxes and the system beep, behind an interface so that tests can answer a box and
// see what was shown.

#include <QString>

#include "platform/window_handle.h"

namespace cl {

enum class MessageIcon { None, Stop, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Modal over parent (nullptr: application-modal). "\r\n", "\n\r", "\r" and "\n" show as
    // line breaks. Ok and OkCancel answer Ok unless cancelled; YesNo answers Yes only when Yes
    // was chosen (No is its default button, and Escape answers No).
    virtual MessageAnswer Show(WindowHandle* parent, MessageIcon icon, MessageButtons buttons,
                               const QString& title, const QString& text) = 0;
    virtual void Beep() = 0;
};

}  // namespace cl
