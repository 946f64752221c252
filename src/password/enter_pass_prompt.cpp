/*
 * Runs the two password dialogs one at a time and turns their outcome into return values. Both
 * calls follow the same path: refuse if open_ is set, create the dialog, run the hook, block in
 * exec, then delete the dialog.
 */
#include "password/enter_pass_prompt.h"

#include <QPointer>
#include <QScopeGuard>

#include "password/frm_enter_pass.h"
#include "password/frm_error.h"

namespace cl {
namespace {

// Clears the open flag on every way out.
class OpenFlag {
public:
    explicit OpenFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~OpenFlag() { flag_ = false; }
    OpenFlag(const OpenFlag&) = delete;
    OpenFlag& operator=(const OpenFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace

EnterPassPrompt::EnterPassPrompt(Settings& settings, SharedState& shared, CursorDisplay& cursor,
                                 QWidget* parent)
    : settings_(settings), shared_(shared), cursor_(cursor), parent_(parent) {}

std::optional<PasswordResult> EnterPassPrompt::AskPassword(const QByteArray& storedPassword) {
    // exec runs a nested event loop, from which this method can be called again.
    if (open_) return std::nullopt;
    try {
        OpenFlag flag(open_);
        // Held by a guarded pointer: the parent may be destroyed while the dialog runs.
        QPointer<FrmEnterPass> dialog =
            new FrmEnterPass(settings_, shared_, cursor_, storedPassword, parent_);
        // Locals are destroyed in reverse order, so the dialog is deleted before open_ is cleared;
        // if the parent already destroyed it, this deletes null.
        const auto cleanup = qScopeGuard([&dialog] { delete dialog.data(); });
        if (beforeOpen_) beforeOpen_(*dialog);
        dialog->exec();
        if (dialog.isNull()) return std::nullopt;
        return dialog->Result();
    } catch (...) {
        return std::nullopt;
    }
}

bool EnterPassPrompt::ShowIncorrectPassword() {
    if (open_) return false;
    try {
        OpenFlag flag(open_);
        QPointer<FrmError> dialog = new FrmError(shared_, cursor_, parent_);
        const auto cleanup = qScopeGuard([&dialog] { delete dialog.data(); });
        if (beforeOpen_) beforeOpen_(*dialog);
        dialog->exec();
        // True means the notice was run, however it closed.
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace cl
