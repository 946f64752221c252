#pragma once
#include "platform/message_boxes.h"

namespace cl {

// The line breaks of a message as a box shows them: each "\r\n", "\n\r", lone "\r" and lone
// "\n" becomes one "\n" (so "x\n\r\n\ry" keeps an empty line between x and y).
QString NormalizeMessageLineBreaks(const QString& text);

// QMessageBox with plain text: stop is Critical, exclamation Warning, information
// Information, none NoIcon; the beep is QApplication::beep().
class QtMessageBoxes : public MessageBoxes {
public:
    MessageAnswer Show(WindowHandle* parent, MessageIcon icon, MessageButtons buttons, const QString& title,
                       const QString& text) override;
    void Beep() override;
};

}  // namespace cl
