#pragma once
// The enter-password dialog and the incorrect-password notice as the saver's gate sees them.

#include <QByteArray>
#include <optional>

namespace cl {

// The password result the dialogs hand back.
enum class PasswordResult { NotAnswered = 0, Correct = 1, Cancelled = 2, Wrong = 3 };

class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    // Opens frmEnterPass modally against the stored password. Returns nothing when the dialog
    // could not be opened (for instance because it is already open).
    virtual std::optional<PasswordResult> AskPassword(const QByteArray& storedPassword) = 0;
    // Opens frmError modally; false when it could not be opened.
    virtual bool ShowIncorrectPassword() = 0;
};

}  // namespace cl
