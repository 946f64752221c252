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
};

class FrmHelpVideosB : public QDialog {
    Q_OBJECT
public:
    explicit FrmHelpVideosB(QWidget* parent = nullptr);
};

}  // namespace cl
