#pragma once
// The password text boxes of the three dialogs: every character shown as "*", at most
// kPasswordMaxLength characters, and only characters a password can hold. The typed text is
// never shown, copied out or logged.

class QLineEdit;

namespace cl {

void SetUpPasswordField(QLineEdit* field);

}  // namespace cl
