#pragma once
// The playlist editor in its two configurations: frmMainSetup (video groups) and
// frmBackupSetup (the backup playlist). The rules live in PlaylistEditorModel; the window
// builds its controls, turns their events into calls on the model and shows its state.

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

#include "setup/editor_layout.h"
#include "setup/editor_model.h"
#include "setup/setup_services.h"

namespace cl {

class FreeSpace;
class FrmThemes;
class SaveFileDialog;
class VideoDevice;

class FrmPlaylistEditor : public QDialog {
    Q_OBJECT
public:
    // audioChecked tells the state of the setup window's "Audio" box.
    FrmPlaylistEditor(EditorKind kind, SetupServices services, std::function<bool()> audioChecked,
                      QWidget* parent = nullptr);
    ~FrmPlaylistEditor() override;

    const PlaylistEditorModel& Model() const { return *model_; }
    FrmThemes* Themes() const { return themes_; }  // nullptr in the backup editor

    // The save dialog and the free-space figure of Copy Video (the Qt ones by default; not owned).
    void SetSaveFileDialog(SaveFileDialog& dialog) { saveDialog_ = &dialog; }
    void SetFreeSpace(const FreeSpace& freeSpace) { freeSpace_ = &freeSpace; }

    // The wait notice of Copy Video with its progress bar and Cancel, shown on top of the
    // preview area and painted at once.
    void ShowCopyNotice();
    void HideCopyNotice();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Connect();
    void MakePreviewDevice();
    void FillDrives();
    void Refresh();
    void RefreshBrowser();
    void Activate();
    void OnDriveChosen(int index);
    void OnDirectoryEntered(int row);
    QList<QWidget*> CopyNoticeParts() const;
    void OnCopy();
    void OnThemes();
    void OnHelp();
    void OnDone();

    EditorKind kind_;
    SetupServices services_;
    std::unique_ptr<PlaylistEditorModel> model_;
    EditorControls c_;
    FrmThemes* themes_ = nullptr;
    std::unique_ptr<VideoDevice> device_;
    std::unique_ptr<SaveFileDialog> ownDialog_;
    std::unique_ptr<FreeSpace> ownFreeSpace_;
    SaveFileDialog* saveDialog_ = nullptr;
    const FreeSpace* freeSpace_ = nullptr;
    QString shownDirectory_;
};

}  // namespace cl
