/*
 * Connects the playlist window's controls to a PlaylistEditorModel and shows the model's state in
 * them. The handlers call the model and then Refresh(), which fills the lists with their signals
 * blocked, so that showing state is never taken for a choice by the user. The constructor opens
 * the model before it fills the drives and the lists, because both are read from it. The preview
 * device is owned here but also known to the model by plain pointer, so it is detached from the
 * model before it is destroyed.
 */
#include "setup/frm_playlist_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

#include "platform/free_space.h"
#include "platform/message_boxes.h"
#include "platform/save_file_dialog.h"
#include "platform/twips.h"
#include "platform/qt_window_handle.h"
#include "platform/video_device.h"
#include "setup/copy_video.h"
#include "setup/copy_watch.h"
#include "setup/editor_widgets.h"
#include "setup/frm_help_videos.h"
#include "setup/frm_themes.h"

namespace cl {
namespace {

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Shows texts in list (rebuilt only when they changed) with row selected, raising no events.
void SyncList(QListWidget* list, const QStringList& texts, int row) {
    // Without the blocker, clear() and setCurrentRow() would raise currentRowChanged, which calls
    // back into the model and into Refresh() again.
    const QSignalBlocker blocker(list);
    // Refresh() runs inside the list's own signals, so an unchanged list must keep its items:
    // clearing it on each click would delete the very item being clicked and lose the scroll
    // position.
    if (Texts(list) != texts) {
        list->clear();
        list->addItems(texts);
    }
    // A row outside the list means no selection: with three texts, rows 0 to 2 are selected, while
    // -1 and 3 both clear it.
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row);
    } else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}

// Focus that comes back with the window (after a message box or dialog) is no new visit.
bool IsUserFocus(const QFocusEvent* event) {
    // Other reasons count as a visit, including Qt::OtherFocusReason from a setFocus() in code.
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

}  // namespace

FrmPlaylistEditor::FrmPlaylistEditor(EditorKind kind, SetupServices services, std::function<bool()> audioChecked,
                                     QWidget* parent)
    : QDialog(parent),
      kind_(kind),
      services_(services),
      model_(std::make_unique<PlaylistEditorModel>(kind, services.settings, services.playlists, services.boxes,
                                                   std::move(audioChecked))),
      ownDialog_(std::make_unique<QtSaveFileDialog>()),
      ownFreeSpace_(std::make_unique<VolumeFreeSpace>()) {
    // OnCopy() works through these two plain pointers. They start at the owned Qt objects; an
    // object given to a setter instead must outlive its use here.
    saveDialog_ = ownDialog_.get();
    freeSpace_ = ownFreeSpace_.get();
    c_ = BuildEditorWindow(this, kind);
    setModal(true);
    model_->SetBoxParent(HandleOf(this));
    // The groups window is a Qt child of this one and is deleted with it. In the backup editor
    // themes_ stays null.
    if (kind_ == EditorKind::Main)
        themes_ = new FrmThemes(model_->GroupsDialog(), [this] { model_->ApplyGroupsDialogExit(); }, this);
    model_->Open(QDir::currentPath());
    MakePreviewDevice();
    FillDrives();
    Refresh();
    Connect();
    CenterForm(this);
}

// Covers a window destroyed without passing through done(). The model drops its pointer first,
// while the device still exists.
FrmPlaylistEditor::~FrmPlaylistEditor() {
    model_->SetPreviewDevice(nullptr);
    device_.reset();
}

// Runs at construction and again before each preview, so a factory that returned no device gets
// another try. A device that exists is kept, and an empty factory leaves the editor without one.
void FrmPlaylistEditor::MakePreviewDevice() {
    if (device_ || !services_.makePreviewDevice) return;
    device_ = services_.makePreviewDevice();
    if (!device_) return;
    device_->SetDisplayWindow(HandleOf(c_.Picture1));
    connect(device_.get(), &VideoDevice::Done, this, [this](int) {
        model_->PreviewDone();
        Refresh();
    });
    model_->SetPreviewDevice(device_.get());
}

void FrmPlaylistEditor::Connect() {
    connect(c_.Drive1, &QComboBox::activated, this, &FrmPlaylistEditor::OnDriveChosen);
    connect(c_.Dir1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnDirectoryEntered(c_.Dir1->row(item)); });
    c_.Dir1->installEventFilter(this);
    c_.File1->installEventFilter(this);
    c_.lstMain->installEventFilter(this);

    // Row -1 means that the list has no current row, which is no choice to pass on.
    auto pickFile = [this](int row) {
        if (row < 0) return;
        model_->PickFile(row);
        Refresh();
    };
    connect(c_.File1, &QListWidget::currentRowChanged, this, pickFile);
    // A click on the row that is already current raises no currentRowChanged, so itemClicked must
    // pick it too. A click on another row may therefore pick the same row twice.
    connect(c_.File1, &QListWidget::itemClicked, this, [this, pickFile](QListWidgetItem* item) { pickFile(c_.File1->row(item)); });
    connect(c_.File1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        model_->AddVideo();
        Refresh();
    });
    auto pickEntry = [this](int row) {
        if (row < 0) return;
        model_->PickEntry(row);
        Refresh();
    };
    connect(c_.lstMain, &QListWidget::currentRowChanged, this, pickEntry);
    connect(c_.lstMain, &QListWidget::itemClicked, this,
            [this, pickEntry](QListWidgetItem* item) { pickEntry(c_.lstMain->row(item)); });
    // themes_ exists in the main editor alone, so OnThemes(), which uses it unchecked, is
    // connected only here.
    if (kind_ == EditorKind::Main) {
        connect(c_.lstTheme, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row < 0) return;
            model_->SelectGroup(row);
            Refresh();
        });
        connect(c_.cmdThemes, &QPushButton::clicked, this, &FrmPlaylistEditor::OnThemes);
    }

    // Makes a slot from a model method: call(&PlaylistEditorModel::AddAll) gives a function that
    // runs AddAll() on the model and then Refresh().
    auto call = [this](void (PlaylistEditorModel::*operation)()) {
        return [this, operation] {
            (model_.get()->*operation)();
            Refresh();
        };
    };
    connect(c_.cmdAdd, &QPushButton::clicked, this, call(&PlaylistEditorModel::AddVideo));
    connect(c_.cmdAll, &QPushButton::clicked, this, call(&PlaylistEditorModel::AddAll));
    connect(c_.cmdRemove, &QPushButton::clicked, this, call(&PlaylistEditorModel::RemoveVideo));
    connect(c_.cmdClear, &QPushButton::clicked, this, call(&PlaylistEditorModel::ClearList));
    connect(c_.cmdPreview, &QPushButton::clicked, this, [this] {
        MakePreviewDevice();
        model_->Preview();
        Refresh();
    });
    connect(c_.MMControl1, &MediaBar::PrevClicked, this, call(&PlaylistEditorModel::PreviewBack));
    connect(c_.MMControl1, &MediaBar::PlayClicked, this, call(&PlaylistEditorModel::PreviewPlay));
    connect(c_.MMControl1, &MediaBar::StopClicked, this, call(&PlaylistEditorModel::PreviewStop));
    connect(c_.cmdCopy, &QPushButton::clicked, this, &FrmPlaylistEditor::OnCopy);
    connect(c_.cmdHelp, &QPushButton::clicked, this, &FrmPlaylistEditor::OnHelp);
    connect(c_.cmdExit, &QPushButton::clicked, this, &FrmPlaylistEditor::OnDone);
    // Leaves without model_->Done(). QDialog::reject() still passes through done(), so the preview
    // is ended on this way out as well.
    connect(c_.cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmPlaylistEditor::FillDrives() {
    const QSignalBlocker blocker(c_.Drive1);
    c_.Drive1->clear();
    // The root path stored as item data is the key that RefreshBrowser() searches for and
    // OnDriveChosen() reads back.
    for (const Volume& volume : ListVolumes(model_->Directory())) c_.Drive1->addItem(volume.Caption(), volume.rootPath);
}

void FrmPlaylistEditor::RefreshBrowser() {
    // The tree is rebuilt only for a new directory; emptying shownDirectory_ forces it.
    if (shownDirectory_ != model_->Directory()) {
        shownDirectory_ = model_->Directory();
        const QSignalBlocker blocker(c_.Dir1);
        c_.Dir1->clear();
        const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
        const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
        int current = 0;
        for (const DirEntry& entry : DirectoryTree(shownDirectory_)) {
            // Giving the list as parent appends the item at once, so its row is count() - 1 below.
            // The indent is two spaces a level, six at depth 3, and makes the text unfit as a
            // path; the path travels in Qt::UserRole.
            auto* item = new QListWidgetItem(entry.isOpen ? open : closed,
                                             QString(entry.depth * 2, QLatin1Char(' ')) + entry.label, c_.Dir1);
            item->setData(Qt::UserRole, entry.path);
            // The last open entry wins, and row 0 stands if none is open.
            if (entry.isOpen) current = c_.Dir1->count() - 1;
        }
        c_.Dir1->setCurrentRow(current);
        c_.Dir1->scrollToItem(c_.Dir1->item(current));
    }
    const QSignalBlocker blocker(c_.Drive1);
    const int drive = c_.Drive1->findData(VolumeRootOf(shownDirectory_));
    // A directory on a volume missing from the box leaves the box as it was.
    if (drive >= 0) c_.Drive1->setCurrentIndex(drive);
    SyncList(c_.File1, model_->Files(), model_->FileSelection());
}

void FrmPlaylistEditor::Refresh() {
    RefreshBrowser();
    SyncList(c_.lstMain, model_->EntryTexts(), model_->EntrySelection());
    SyncList(c_.lstTheme, model_->Groups().Names(), model_->Groups().Selected());
    if (c_.lblGroup != nullptr) c_.lblGroup->setText(model_->ShownTheme());
    c_.cmdAdd->setEnabled(model_->AddEnabled());
    c_.cmdCopy->setEnabled(model_->CopyEnabled());
}

void FrmPlaylistEditor::Activate() {
    model_->Activate();
    Refresh();
}

void FrmPlaylistEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimized
    // window, and are no new opening.
    if (event->spontaneous()) return;
    Activate();
    c_.Drive1->setFocus(Qt::OtherFocusReason);
}

// The focus branches only inform the model and let the event go on, so the list still handles its
// focus itself.
bool FrmPlaylistEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && IsUserFocus(static_cast<QFocusEvent*>(event))) {
        if (watched == c_.File1) {
            model_->FileGotFocus();
            Refresh();
        } else if (watched == c_.lstMain) {
            model_->EntryGotFocus();
            Refresh();
        }
    } else if (event->type() == QEvent::KeyPress && watched == c_.Dir1) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnDirectoryEntered(c_.Dir1->currentRow());
            return true;  // entering a directory is not the default button
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmPlaylistEditor::OnDriveChosen(int index) {
    const QString root = c_.Drive1->itemData(index).toString();
    // A volume that cannot be read keeps the drive and directory shown so far.
    model_->ChooseDrive(root);
    // Also sets the drive box back to the volume of the model's directory when the choice did not
    // take effect.
    Refresh();
}

void FrmPlaylistEditor::OnDirectoryEntered(int row) {
    QListWidgetItem* item = c_.Dir1->item(row);
    // currentRow() is -1 without a current entry, and item(-1) gives null.
    if (item == nullptr) return;
    const QString path = item->data(Qt::UserRole).toString();
    // The drives are listed again only if the new directory's volume is not among them, as with
    // one mounted after the window opened.
    if (model_->ChangeDirectory(path) && c_.Drive1->findData(VolumeRootOf(path)) < 0) FillDrives();
    shownDirectory_.clear();  // the tree is rebuilt, also to undo a highlight that led nowhere
    Refresh();
}

void FrmPlaylistEditor::ShowCopyNotice() {
    c_.prgCopy->reset();
    // The preview's video window may lie over the picture area: the notice and the bar get
    // windows of their own above it.
    for (QWidget* part : {static_cast<QWidget*>(c_.PictureCopy), static_cast<QWidget*>(c_.prgCopy)})
        part->setAttribute(Qt::WA_NativeWindow);
    for (QWidget* part : CopyNoticeParts()) {
        part->show();
        part->raise();
    }
    c_.PictureCopy->repaint();
    // Lets the new windows be exposed while clicks and keys are held back, so that no other action
    // starts here. The second repaint() then draws on windows that are really on screen.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    c_.PictureCopy->repaint();
}

void FrmPlaylistEditor::HideCopyNotice() {
    for (QWidget* part : CopyNoticeParts()) part->hide();
    c_.Picture1->repaint();
}

QList<QWidget*> FrmPlaylistEditor::CopyNoticeParts() const { return {c_.PictureCopy, c_.prgCopy, c_.cmdCancelCopy}; }

void FrmPlaylistEditor::OnCopy() {
    // The callback runs the copy from start to end between showing and hiding the notice, so
    // WatchCopy() must return only when the notice may go.
    const CopyVideoPorts ports{services_.boxes, *saveDialog_, *freeSpace_, this, [this](FileCopy& copy) {
                                   ShowCopyNotice();
                                   WatchCopy(copy, this, c_.prgCopy, c_.cmdCancelCopy);
                                   HideCopyNotice();
                               }};
    CopyVideo(model_->CurrentVideo(), model_->SelectedFileName(), ports);
    Refresh();
}

void FrmPlaylistEditor::OnThemes() {
    themes_->exec();
    Activate();
}

void FrmPlaylistEditor::OnHelp() {
    if (kind_ == EditorKind::Main) {
        FrmHelpVideosM help(this);
        help.exec();
    } else {
        FrmHelpVideosB help(this);
        help.exec();
    }
    Activate();
}

void FrmPlaylistEditor::OnDone() {
    // Must come before accept(), which leads to done() and takes the preview device from the
    // model.
    model_->Done();
    accept();
}

// Both accept() and reject() arrive here. ClosePreview() needs the device still attached, and the
// device must be detached before it is destroyed. A later preview would make a new one through
// MakePreviewDevice().
void FrmPlaylistEditor::done(int result) {
    // The preview ends with the window, before its video window goes.
    model_->ClosePreview();
    model_->SetPreviewDevice(nullptr);
    device_.reset();
    QDialog::done(result);
}

}  // namespace cl
