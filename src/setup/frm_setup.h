#pragma once
#include <QDialog>

#include "setup/setup_services.h"

namespace cl {

// The setup window of the configuration run.
class FrmSetup : public QDialog {
    Q_OBJECT
public:
    explicit FrmSetup(SetupServices services, QWidget* parent = nullptr);

private:
    SetupServices s_;
};

}  // namespace cl
