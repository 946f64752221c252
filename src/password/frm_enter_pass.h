#pragma once
// frmEnterPass: asks for the saver password when a protected saver is left.
//
// Opened modally (exec) by the password gate. It shows above every window, placed where the
// keyboard is (SystemModalPlacement); it takes no grab (on X11 the locker holds them). It closes by itself 30 seconds
// after it opened or after the last key typed into txtPassword (Timer1, a child QTimer of
// that name: a test may start it with a short interval to drive the time-out).
//
// Result() after it closed: Correct, Wrong, or Cancelled (Cancel, Escape, the time-out or any
// other close). OK and Cancel take the cursor baseline again; the time-out does not. A match
// of an old clear password replaces it in "cl.ini" with a verifier, unless the dialog was made
// without the settings (the screen locker's prompt, whose stored value is the locker's copy:
// nothing of it writes).

#include <QByteArray>
#include <QDialog>

#include "password/password_prompt.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace cl {

class CursorDisplay;
class Settings;
class SystemModalPlacement;
struct SharedState;

class FrmEnterPass : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 30000;

    FrmEnterPass(const Settings& settings, SharedState& shared, CursorDisplay& cursor,
                 QByteArray storedPassword, QWidget* parent = nullptr);
    FrmEnterPass(SharedState& shared, CursorDisplay& cursor, QByteArray storedPassword,
                 QWidget* parent = nullptr);

    PasswordResult Result() const { return result_; }

    void done(int r) override;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();
    void Timer1_Timer();
    void RestartTimer1();

    const Settings* settings_;  // nullptr: nothing is written
    SharedState& shared_;
    CursorDisplay& cursor_;
    QByteArray stored_;

    QLabel* imgIcon;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QTimer* Timer1;
    SystemModalPlacement* placement_;

    bool firstActivation_ = false;
    PasswordResult result_ = PasswordResult::NotAnswered;
};

}  // namespace cl
