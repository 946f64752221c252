#pragma once
// The playlist editor in its two configurations: frmMainSetup (video groups) and
// frmBackupSetup (the backup playlist).

#include <QDialog>
#include <functional>

#include "setup/setup_services.h"

namespace cl {

enum class EditorKind { Main, Backup };

class FrmPlaylistEditor : public QDialog {
    Q_OBJECT
public:
    // audioChecked tells the state of the setup window's "Audio" box.
    FrmPlaylistEditor(EditorKind kind, SetupServices services, std::function<bool()> audioChecked,
                      QWidget* parent = nullptr);
};

}  // namespace cl
