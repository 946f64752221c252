#pragma once
// The rules of the password dialogs, kept apart from the widgets so that they can be checked
// without a display: the enabling states and the OK decision of frmPassword, and the answer of
// frmEnterPass (with the replacement of an old clear password by a verifier).

#include <QByteArray>
#include <QString>

#include "password/password_prompt.h"

namespace cl {

class Settings;

// The text in upper case the way passwords are compared: the letters a to z become A to Z,
// every other character is kept as it is.
QString UpperCasePasswordText(const QString& text);

// Checks the text typed into frmEnterPass against the stored password. A match of an old
// clear password replaces it in "cl.ini" with a verifier of the typed text.
PasswordResult AnswerEnteredPassword(const QString& typed, const QByteArray& stored,
                                     const Settings& settings);
// The same check with nothing written: for a stored value that is a copy of the file's (the
// screen locker's, read once when the lock began), which an upgrade must not rewrite.
PasswordResult CheckEnteredPassword(const QString& typed, const QByteArray& stored);

// Which controls of frmPassword are enabled.
struct ChangePasswordEnables {
    bool lblOld = false;
    bool txtOld = false;
    bool lblNew = false;
    bool txtNew = false;
    bool lblRetype = false;
    bool txtRetype = false;

    bool operator==(const ChangePasswordEnables&) const = default;
};

// What OK of frmPassword does with the three texts.
enum class ChangePasswordStep {
    WrongOldPassword,  // stop message; new fields emptied, their labels greyed; focus to txtOld
    NewPasswordsDiffer,  // stop message; new fields emptied; focus to txtNew
    Store,             // write the value, then close
    CannotMakeVerifier,  // no verifier could be made: nothing written, the dialog stays open
};

struct ChangePasswordOutcome {
    ChangePasswordStep step;
    QByteArray value;  // for Store: empty (no password) or a new verifier
};

// The states of frmPassword from its opening to its OK.
class ChangePasswordRules {
public:
    // stored: the "PASSWORD"/"Pword" value read when the dialog opens.
    explicit ChangePasswordRules(QByteArray stored);

    bool PasswordSet() const { return !stored_.isEmpty(); }
    const ChangePasswordEnables& Enables() const { return enables_; }

    // Every change of txtOld's text: one character or more enables the new fields and their
    // labels, an empty text disables all four.
    void OldTextChanged(const QString& text);
    // Leaving txtOld (before its text is upper-cased): the new fields follow its text, their
    // labels are left as they are.
    void OldFieldLeft(const QString& text);

    // OK: decides the outcome and moves the enabling state to match.
    ChangePasswordOutcome Ok(const QString& oldText, const QString& newText,
                             const QString& retypeText);

private:
    QByteArray stored_;
    ChangePasswordEnables enables_;
};

}  // namespace cl
