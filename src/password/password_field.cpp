#include "password/password_field.h"

#include <QLineEdit>
#include <QValidator>

#include "store/password_verifier.h"

namespace cl {
namespace {

// Refuses a keystroke or paste that would put a character into the field that the verifier
// cannot take.
class PasswordTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return IsPasswordText(input) ? Acceptable : Invalid;
    }
};

}  // namespace

void SetUpPasswordField(QLineEdit* field) {
    field->setEchoMode(QLineEdit::Password);
    // 42 is '*': the style's own mask character is a bullet.
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    field->setMaxLength(kPasswordMaxLength);
    field->setValidator(new PasswordTextValidator(field));
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
}

}  // namespace cl
