#pragma once
// Help windows of the two playlist editors: frmHelpVideosM (main editor) and
// frmHelpVideosB (backup editor). Each is opened modally with exec() and closes itself
// through "&Return", Enter or the window manager's close.

#include <QDialog>

namespace cl {

class FrmHelpVideosM : public QDialog {
    Q_OBJECT
public:
    explicit FrmHelpVideosM(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;  // Esc is not a way out
};

class FrmHelpVideosB : public QDialog {
    Q_OBJECT
public:
    explicit FrmHelpVideosB(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;  // Esc is not a way out
};

}  // namespace cl
