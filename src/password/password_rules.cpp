/*
 * Decides what a typed password means and what the change dialog may do next, without touching a
 * widget. Comparison and verifier making are left to the password_verifier functions; the code
 * here orders those checks and keeps the enabling flags. The caller must read Enables() again
 * after each call that can change them.
 */
#include "password/password_rules.h"

#include "store/password_verifier.h"
#include "store/settings.h"
#include "store/text.h"

namespace cl {

QString UpperCasePasswordText(const QString& text) { return UpperAsciiLetters(text); }

PasswordResult AnswerEnteredPassword(const QString& typed, const QByteArray& stored,
                                     const Settings& settings) {
    if (CheckEnteredPassword(typed, stored) != PasswordResult::Correct) return PasswordResult::Wrong;
    // Reached only after a match, so the verifier is made from text known to fit the stored
    // password.
    if (IsClearFormPassword(stored)) {
        // An empty verifier would remove the password: keep the clear one until a verifier
        // can be made.
        const QByteArray verifier = MakePasswordVerifier(typed);
        if (!verifier.isEmpty()) settings.WriteSetting("PASSWORD", "Pword", verifier);
    }
    return PasswordResult::Correct;
}

PasswordResult CheckEnteredPassword(const QString& typed, const QByteArray& stored) {
    return CheckPassword(typed, stored) ? PasswordResult::Correct : PasswordResult::Wrong;
}

ChangePasswordRules::ChangePasswordRules(QByteArray stored) : stored_(std::move(stored)) {
    // With a password set only the old pair starts enabled; without one, only the new fields and
    // their labels.
    const bool set = PasswordSet();
    enables_.lblOld = set;
    enables_.txtOld = set;
    enables_.lblNew = enables_.txtNew = !set;
    enables_.lblRetype = enables_.txtRetype = !set;
}

void ChangePasswordRules::OldTextChanged(const QString& text) {
    const bool any = !text.isEmpty();
    enables_.txtNew = enables_.lblNew = any;
    enables_.txtRetype = enables_.lblRetype = any;
}

// After a wrong old password the labels are disabled while the fields are not, and this call keeps
// that difference.
void ChangePasswordRules::OldFieldLeft(const QString& text) {
    const bool any = !text.isEmpty();
    enables_.txtNew = any;
    enables_.txtRetype = any;
}

ChangePasswordOutcome ChangePasswordRules::Ok(const QString& oldText, const QString& newText,
                                              const QString& retypeText) {
    // Checked first, so a wrong old password is reported even when the new texts differ too.
    if (!CheckPassword(oldText, stored_)) {
        enables_.lblNew = false;
        enables_.lblRetype = false;
        return {ChangePasswordStep::WrongOldPassword, {}};
    }
    // "Abc" and "aBC" both become "ABC" and count as equal.
    if (UpperCasePasswordText(newText) != UpperCasePasswordText(retypeText))
        return {ChangePasswordStep::NewPasswordsDiffer, {}};
    // Both new texts are empty here, since they matched. Returning before the verifier is made
    // lets an empty verifier below mean failure alone.
    if (newText.isEmpty()) return {ChangePasswordStep::Store, {}};
    QByteArray verifier = MakePasswordVerifier(newText);
    if (verifier.isEmpty()) return {ChangePasswordStep::CannotMakeVerifier, {}};
    return {ChangePasswordStep::Store, std::move(verifier)};
}

}  // namespace cl
