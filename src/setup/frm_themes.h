#pragma once
// The video groups dialog frmThemes: adds and removes groups in the master group list. It is
// made, hidden, with the main playlist editor and stays alive between showings; Exit (also
// Escape or a window-manager close) hands the list back to the editor and hides the dialog.

#include <QDialog>
#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace cl {

class GroupsDialogModel;

class FrmThemes : public QDialog {
    Q_OBJECT
public:
    // onExit runs the editor's part of Exit (refilling its group list, selecting the first).
    FrmThemes(GroupsDialogModel& model, std::function<void()> onExit, QWidget* parent);

    void reject() override;  // leaves through Exit: the dialog has no other way out

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Build();
    void Refresh();
    void OnAdd();
    void OnRemove();
    void OnExit();

    GroupsDialogModel& model_;
    std::function<void()> onExit_;
    QLineEdit* txtTheme_ = nullptr;
    QListWidget* lstTheme_ = nullptr;
    QPushButton* cmdAddTheme_ = nullptr;
    QPushButton* cmdDeleteTheme_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
};

}  // namespace cl
