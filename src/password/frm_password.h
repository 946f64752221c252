#pragma once
// frmPassword: sets, changes or removes the saver password ("PASSWORD"/"Pword" of "cl.ini").
//
// Opened modally by the setup window. The enabling of its fields and the OK decision are the
// rules of ChangePasswordRules; this window carries them out on its controls, upper-cases a
// field's text when the focus leaves it, and reports the two stop messages through
// MessageBoxes. OK (or Enter) writes the new verifier, or an empty value for no password, and
// closes; Cancel, Escape or any other close writes nothing.

#include <QDialog>

#include "password/password_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace cl {

class MessageBoxes;
class Settings;

class FrmPassword : public QDialog {
    Q_OBJECT
public:
    FrmPassword(Settings& settings, MessageBoxes& boxes, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void ApplyEnables();
    void FieldLeft(QLineEdit* field);
    void cmdOK_Click();

    Settings& settings_;
    MessageBoxes& boxes_;
    ChangePasswordRules rules_;

    QLabel* lblOld;
    QLabel* lblNew;
    QLabel* lblRetype;
    QLineEdit* txtOld;
    QLineEdit* txtNew;
    QLineEdit* txtRetype;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};

}  // namespace cl
