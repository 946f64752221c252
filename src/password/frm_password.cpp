/*
 * Builds the password dialog from hand-placed controls and drives them from a ChangePasswordRules
 * object that holds the enabling state. Typing in the old-password field or leaving it updates
 * that state, and ApplyEnables must then run to copy it onto the widgets. An event filter on the
 * three text fields selects the text on entry and converts it on exit. OK passes the three texts
 * to the rules and acts on the step they return.
 */
#include "password/frm_password.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "password/password_field.h"
#include "platform/message_boxes.h"
#include "platform/qt_window_handle.h"
#include "platform/twips.h"
#include "store/settings.h"

namespace cl {
namespace {

const QString kTitle = QStringLiteral("Change Password");
const QString kWrongOldText = QStringLiteral(
    "The value for Old Password is not correct.\r\rCheck your screen saver password, and then "
    "try again.");
const QString kMismatchText = QStringLiteral(
    "The Values for New Password and Retype New\rPassword do not match.\r\rTry again.");
const QString kNoVerifierText = QStringLiteral(
    "The new password could not be stored.\r\rTry again.");

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// SetUpPasswordField installs the mask, the length limit and the validator here, before the user
// can type anything. The parent owns the field, so nothing deletes it by hand.
QLineEdit* MakeField(QWidget* parent, const char* name, QRect geometry) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(geometry);
    SetUpPasswordField(field);
    return field;
}

}  // namespace

// The stored value is read once, here, so a later change of the setting does not reach rules_
// while the dialog exists. CustomizeWindowHint drops the default title-bar buttons, leaving the
// title alone.
FrmPassword::FrmPassword(Settings& settings, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings),
      boxes_(boxes),
      rules_(settings.ReadPasswordSetting()) {
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(kTitle);
    setFont(MsSansSerif(8.25));
    setFixedSize(TwipsSize(4905, 2085));

    lblOld = MakeLabel(this, "lblOld", QStringLiteral("Old Password:"), TwipsRect(105, 180, 1635, 195));
    lblNew = MakeLabel(this, "lblNew", QStringLiteral("New Password"), TwipsRect(105, 660, 1695, 195));
    lblRetype = MakeLabel(this, "lblRetype", QStringLiteral("Retype New Password:"),
                          TwipsRect(120, 1140, 2064, 192));
    txtOld = MakeField(this, "txtOld", TwipsRect(2160, 120, 2415, 315));
    txtNew = MakeField(this, "txtNew", TwipsRect(2160, 600, 2415, 315));
    txtRetype = MakeField(this, "txtRetype", TwipsRect(2160, 1080, 2415, 315));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(TwipsRect(630, 1575, 1215, 375));
    // Enter pressed in a text field clicks this button without moving the focus.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &FrmPassword::cmdOK_Click);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(TwipsRect(2835, 1575, 1215, 375));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Each call places its second widget after its first, so the pairs must be chained in this
    // order.
    setTabOrder(txtOld, txtNew);
    setTabOrder(txtNew, txtRetype);
    setTabOrder(txtRetype, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    // The filter sees a focus event before the field itself handles it.
    for (QLineEdit* field : {txtOld, txtNew, txtRetype}) field->installEventFilter(this);
    connect(txtOld, &QLineEdit::textChanged, this, [this](const QString& text) {
        rules_.OldTextChanged(text);
        ApplyEnables();
    });
    // Needs all six labels and fields to exist, so it runs after they are created.
    ApplyEnables();
}

void FrmPassword::showEvent(QShowEvent* e) {
    // A spontaneous show event comes from the window system, for instance on restoring a minimised
    // window; centring again would undo a move by the user. The first focus goes to txtNew when no
    // password is set, because txtOld is then disabled and cannot take it.
    if (!e->spontaneous()) {
        CenterForm(this);
        (rules_.PasswordSet() ? txtOld : txtNew)->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(e);
}

void FrmPassword::ApplyEnables() {
    const ChangePasswordEnables& on = rules_.Enables();
    lblOld->setEnabled(on.lblOld);
    txtOld->setEnabled(on.txtOld);
    lblNew->setEnabled(on.lblNew);
    txtNew->setEnabled(on.txtNew);
    lblRetype->setEnabled(on.lblRetype);
    txtRetype->setEnabled(on.txtRetype);
}

bool FrmPassword::eventFilter(QObject* watched, QEvent* e) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field != nullptr && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        // The window losing or regaining activation (a message box, another window) moves
        // the focus nowhere inside the dialog.
        const bool withinDialog =
            reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        // Selecting happens on every FocusIn, even when the window is activated again, while
        // FieldLeft runs only when the focus really moves away from the field.
        if (e->type() == QEvent::FocusIn) field->selectAll();
        else if (withinDialog) FieldLeft(field);
    }
    // The event is not swallowed: the field still needs it to handle its own focus change.
    return QDialog::eventFilter(watched, e);
}

void FrmPassword::FieldLeft(QLineEdit* field) {
    if (field == txtOld) {
        rules_.OldFieldLeft(txtOld->text());
        ApplyEnables();
    }
    const QString upper = UpperCasePasswordText(field->text());
    // Setting the text only when it differs spares the undo history and a needless textChanged.
    // For txtOld the signal runs OldTextChanged again: "abc" becoming "ABC" is still not empty, so
    // the new fields stay enabled.
    if (upper != field->text()) field->setText(upper);
}

// The texts go to the rules as they stand. After Enter in a field no FocusOut has come, so they
// may still hold lower-case letters.
void FrmPassword::cmdOK_Click() {
    const ChangePasswordOutcome outcome =
        rules_.Ok(txtOld->text(), txtNew->text(), txtRetype->text());
    switch (outcome.step) {
    case ChangePasswordStep::WrongOldPassword:
        boxes_.Show(HandleOf(this), MessageIcon::Stop, MessageButtons::Ok, kTitle, kWrongOldText);
        txtNew->clear();
        txtRetype->clear();
        // Shows the labels that Ok has just disabled; the new fields themselves keep their enabled
        // state.
        ApplyEnables();
        txtOld->setFocus(Qt::OtherFocusReason);
        // setFocus sends no FocusIn when txtOld already has the focus, as after Enter typed there,
        // so the filter would not select the text.
        txtOld->selectAll();
        return;
    case ChangePasswordStep::NewPasswordsDiffer:
        boxes_.Show(HandleOf(this), MessageIcon::Stop, MessageButtons::Ok, kTitle, kMismatchText);
        // The old password stays in its field and need not be typed again. Ok leaves the enabling
        // state alone for this step, so ApplyEnables is not called.
        txtNew->clear();
        txtRetype->clear();
        txtNew->setFocus(Qt::OtherFocusReason);
        return;
    case ChangePasswordStep::CannotMakeVerifier:
        boxes_.Show(HandleOf(this), MessageIcon::Stop, MessageButtons::Ok, kTitle, kNoVerifierText);
        // All three texts are kept, so OK can be pressed again at once.
        return;
    case ChangePasswordStep::Store:
        // A failed write keeps the old value and is not reported, like every settings write.
        settings_.WriteSetting("PASSWORD", "Pword", outcome.value);
        accept();
        return;
    }
}

}  // namespace cl
