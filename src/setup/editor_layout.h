#pragma once
// Builds the controls of a playlist editor window in its main or backup configuration: names,
// captions, mnemonics, box titles, positions from twips and the keyboard order.

#include "setup/editor_model.h"

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;

namespace cl {

class MediaBar;
class WaitNotice;

struct EditorControls {
    QComboBox* Drive1 = nullptr;
    QListWidget* Dir1 = nullptr;
    QListWidget* File1 = nullptr;
    QPushButton* cmdCopy = nullptr;
    QWidget* Picture1 = nullptr;
    QPushButton* cmdPreview = nullptr;
    MediaBar* MMControl1 = nullptr;
    WaitNotice* PictureCopy = nullptr;
    QProgressBar* prgCopy = nullptr;       // the copy's progress, under PictureCopy
    QPushButton* cmdCancelCopy = nullptr;  // stops the copy
    QListWidget* lstTheme = nullptr;   // main: the groups; backup: lstGroup with "backup"
    QPushButton* cmdThemes = nullptr;  // main only
    QLabel* lblGroup = nullptr;        // main only
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdAll = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdClear = nullptr;
    QListWidget* lstMain = nullptr;
    QPushButton* cmdExit = nullptr;    // backup: cmdExit2
    QPushButton* cmdHelp = nullptr;    // backup: cmdHelp2
    QPushButton* cmdCancel = nullptr;  // backup: cmdCancel2
};

// Sets the window's name, caption, frame, colours and size and creates its controls.
EditorControls BuildEditorWindow(QDialog* window, EditorKind kind);

}  // namespace cl
