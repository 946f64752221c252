#include "setup/frm_setup.h"

namespace cl {

FrmSetup::FrmSetup(SetupServices services, QWidget* parent) : QDialog(parent), s_(std::move(services)) {
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Cinelume"));
}

}  // namespace cl
