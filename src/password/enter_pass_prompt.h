#pragma once
// The password gate's prompt: frmEnterPass, then frmError for a wrong password.
//
// Each call opens a new dialog modally over parent and returns when it has closed; the
// dialog grabs the keyboard and pointer while shown and releases them when it hides, so the
// caller takes its own grab back afterwards. While one of the two dialogs is open, a further
// call (a second request to leave behind the open dialog) opens nothing and fails. Any
// exception inside is a failure, never a result.

#include <functional>

#include "password/password_prompt.h"

class QDialog;
class QWidget;

namespace cl {

class Settings;
class CursorDisplay;
struct SharedState;

class EnterPassPrompt : public PasswordPrompt {
public:
    // parent: the player window the dialogs open over.
    EnterPassPrompt(Settings& settings, SharedState& shared, CursorDisplay& cursor, QWidget* parent);

    // Runs for each dialog just before it opens (the screen locker's prompt places it in the
    // locker's window and leaves the grab to the locker).
    void SetBeforeOpen(std::function<void(QDialog&)> beforeOpen) { beforeOpen_ = std::move(beforeOpen); }

    std::optional<PasswordResult> AskPassword(const QByteArray& storedPassword) override;
    bool ShowIncorrectPassword() override;

    bool DialogOpen() const { return open_; }

private:
    Settings& settings_;
    SharedState& shared_;
    CursorDisplay& cursor_;
    QWidget* parent_;
    std::function<void(QDialog&)> beforeOpen_;
    bool open_ = false;
};

}  // namespace cl
