#pragma once
// frmAbout, the About box opened from the setup window's "&About": the maker's contact
// details and the product name with its version. "OK" is the only way out.

#include <QDialog>

class QLabel;

namespace cl {

class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* parent = nullptr);

    // No control box: neither Esc nor the window manager closes the box.
    void reject() override {}

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowProductName();

    QLabel* lblName_ = nullptr;
};

}  // namespace cl
