#pragma once
// The password gate's prompt: frmEnterPass, then frmError for a wrong password.

#include "player/player_view.h"

class QWidget;

namespace cl {

class Settings;
class CursorDisplay;
struct SharedState;

class EnterPassPrompt : public PasswordPrompt {
public:
    // parent: the player window the dialogs open over.
    EnterPassPrompt(Settings& settings, SharedState& shared, CursorDisplay& cursor, QWidget* parent);

    std::optional<PasswordResult> AskPassword(const QByteArray& storedPassword) override;
    bool ShowIncorrectPassword() override;

private:
    Settings& settings_;
    SharedState& shared_;
    CursorDisplay& cursor_;
    QWidget* parent_;
    bool open_ = false;
};

}  // namespace cl
