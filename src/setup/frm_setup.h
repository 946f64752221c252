#pragma once
// frmSetup, the window of the configuration run. Its options live in its controls from the
// opening to Exit; they reach the settings only through SaveSettings() (Exit, Esc, the File
// menu's Exit, and the start of a preview). Indexed controls of the design carry their index
// after an underscore: "Picture1_0", "optDisplay_1", "cmdPreview_0". The monitors choice,
// "lblMonitors" and "cboMonitors", sits in the free lower band of the "Options" frame; it
// comes last in the focus order, after the designed controls.

#include <QDialog>
#include <functional>

#include "setup/setup_services.h"
#include "store/settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace cl {

// The options of the window, as the settings hold them.
struct SetupOptions {
    bool audio = true;
    bool random = true;
    bool fullScreen = false;
    bool protect = false;
    MonitorsSetting monitors = MonitorsSetting::PrimaryOnly;
};

// Opening steps: each option is on only when its setting reads exactly 1; "Full Screen" only
// when "DefaultVideo" is exactly "240 Line Fullscreen"; the monitors as ReadMonitorsSetting().
SetupOptions ReadSetupOptions(const Settings& settings);

// Writes "AUDIO", "RANDM", "PW" and then "DefaultVideo", in that order; then "MONITORS", but
// only when it differs from what the file reads now, so that a file whose user never chose
// the monitors stays as it was, and a stored value the choice agrees with stays as written.
void SaveSetupOptions(const Settings& settings, const SetupOptions& options);

// A preview: saves the options, turns protection off in the settings while runPreview runs
// (so that ending the preview asks for no password) and sets the preview flag for that time.
// Whatever runPreview throws is absorbed; protection and the flag are put back in any case.
void RunSetupPreview(const Settings& settings, SharedState& shared, const SetupOptions& options,
                     const std::function<void()>& runPreview);

class FrmSetup : public QDialog {
    Q_OBJECT
public:
    explicit FrmSetup(SetupServices services, QWidget* parent = nullptr);

    // The options as the controls show them now.
    SetupOptions Options() const;
    void SaveSettings();

    // Esc and a close by the window manager leave like "E&xit": the options are saved.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void BuildControls(QWidget* client);
    void SetFocusOrder();
    void ShowProductName();

    void cmdExitSetup_Click();
    void cmdPreview_Click();
    void cmdMainLibrary_Click();
    void cmdBackupLibrary_Click();
    void cmdPassword_Click();
    void mnuHelpNotes_Click();
    void mnuAbout_Click();

    SetupServices s_;
    QLabel* lblName_ = nullptr;
    QLabel* lblScreenSaver_ = nullptr;
    QPushButton* cmdMainLibrary_ = nullptr;
    QPushButton* cmdBackupLibrary_ = nullptr;
    QCheckBox* chkAudio_ = nullptr;
    QRadioButton* optDisplay0_ = nullptr;
    QRadioButton* optDisplay1_ = nullptr;
    QCheckBox* chkPassword_ = nullptr;
    QPushButton* cmdPassword_ = nullptr;
    QCheckBox* chkRandom_ = nullptr;
    QPushButton* cmdPreview0_ = nullptr;
    QPushButton* cmdExitSetup_ = nullptr;
    QComboBox* cboMonitors_ = nullptr;
};

}  // namespace cl
