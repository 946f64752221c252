#pragma once
// frmError: the incorrect-password notice shown after a wrong password.
//
// Opened modally (exec) by the password gate; shows above every window, placed where the
// keyboard is (SystemModalPlacement), like frmEnterPass. cmdOK (Enter or Escape) takes
// the cursor baseline again and closes it; Timer1 (a child QTimer of that name, 30 seconds)
// closes it without a new baseline.

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace cl {

class CursorDisplay;
class SystemModalPlacement;
struct SharedState;

class FrmError : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 30000;

    FrmError(SharedState& shared, CursorDisplay& cursor, QWidget* parent = nullptr);


    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void cmdOK_Click();

    SharedState& shared_;
    CursorDisplay& cursor_;

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* cmdOK;
    QTimer* Timer1;
    SystemModalPlacement* placement_;
};

}  // namespace cl
