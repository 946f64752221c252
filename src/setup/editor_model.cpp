/*
 * Holds the state of a playlist editor and applies its rules without widgets. Open loads the
 * playlist and sets up the file browser; after that, picks in the file list or the playlist set
 * currentVideo_, which AddVideo and Preview act on. Entries are held in memory as encoded records
 * and reach disk when the main editor switches groups or when Done runs. shownTheme_ names the
 * group that entries_ belongs to, so it must change only after the old entries have been saved.
 */
#include "setup/editor_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/message_boxes.h"
#include "platform/video_device.h"
#include "playlists/playlist_files.h"
#include "store/display.h"
#include "store/settings.h"
#include "store/text.h"

namespace cl {
namespace {

const QString kTooLongText = QStringLiteral(
    "The path of this video is longer than 60 characters and does not fit in the playlist.  "
    "Use Copy Video to put the video at a shorter path, then add it from there.");

// A count of 1 gives "1 video was not added...", and 3 gives "3 videos were not added...".
QString LeftOutText(int count) {
    const QString what = count == 1 ? QStringLiteral("1 video was") : QStringLiteral("%1 videos were").arg(count);
    return what + QStringLiteral(" not added because the path is longer than 60 characters and does not fit "
                                 "in the playlist.  Use Copy Video to put a video at a shorter path.");
}

}  // namespace

// The settings, files and boxes are kept as references, so they must outlive the model. The groups
// dialog shares the same files and boxes.
PlaylistEditorModel::PlaylistEditorModel(EditorKind kind, Settings& settings, PlaylistFiles& files,
                                         MessageBoxes& boxes, std::function<bool()> audioChecked)
    : kind_(kind),
      settings_(settings),
      playlists_(files),
      boxes_(boxes),
      audioChecked_(std::move(audioChecked)),
      groupsDialog_(files, boxes) {}

void PlaylistEditorModel::SetBoxParent(WindowHandle* parent) {
    parent_ = parent;
    groupsDialog_.SetBoxParent(parent);
}

void PlaylistEditorModel::Open(const QString& startDirectory) {
    if (kind_ == EditorKind::Main)
        OpenMain();
    else
        OpenBackup();
    currentVideo_.clear();
    // An unreadable or missing start directory falls back to the root, so the browser has a
    // directory to list.
    const QString start = IsReadableDirectory(startDirectory) ? startDirectory : QDir::rootPath();
    directory_ = QDir::cleanPath(QDir(start).absolutePath());
    // Remembered per volume so that ChooseDrive can return here after a visit to another volume.
    lastDirectoryOfVolume_.insert(VolumeRootOf(directory_), directory_);
    ReadFiles();
    // Previews play in the editor's window, never full screen.
    settings_.WriteDriverSetting("DefaultVideo", kDisplayWindow.toLatin1());
}

void PlaylistEditorModel::OpenMain() {
    ignoreGroupClick_ = false;
    // Blanks are trimmed after the cut, because cutting a long name can leave a blank at its new
    // end, and IndexOf would then be given a different name.
    const QString wanted = WithoutTrailingBlanks(settings_.ReadThemeSetting().left(kMaxGroupNameLength));
    groups_.Clear();
    groupsDialog_.List().Clear();
    for (const QString& name : playlists_.LoadThemeList()) {
        // A name whose file would be another data file, or lie outside the module directory.
        if (!IsUsableGroupName(name)) continue;
        groups_.Add(name);
        // Both lists get the same names: groups_ is what the editor shows, while the dialog's list
        // is the master that Done saves.
        groupsDialog_.List().Add(name);
    }
    int chosen = groups_.IndexOf(wanted);
    // An empty list is handled before a failed lookup, since index 0 is valid only once the
    // default group has been added.
    if (groups_.Count() == 0) {
        groups_.Add(kDefaultGroup);
        groupsDialog_.List().Add(kDefaultGroup);
        chosen = 0;
    } else if (chosen < 0) {
        chosen = 0;  // the remembered group is gone: show the first one
    }
    // Makes the next SelectGroup set the selection and nothing more. Without it, the call would go
    // on to save and load as if the user had switched groups, although no playlist is shown yet;
    // the load follows explicitly below.
    ignoreGroupClick_ = true;
    SelectGroup(chosen);
    shownTheme_ = WithoutTrailingBlanks(groups_.SelectedName());
    LoadEntries(GroupFileName(shownTheme_));
}

void PlaylistEditorModel::OpenBackup() {
    LoadEntries(kBackupPlaylistFile);
    // The sound of the backup editor's previews is fixed when it opens.
    backupSilent_ = !(audioChecked_ && audioChecked_());
    groups_.Clear();
    groups_.Add(kBackupGroup);
    groups_.Select(0);
    shownTheme_ = kBackupGroup;
}

void PlaylistEditorModel::LoadEntries(const QString& fileName) {
    entries_.clear();
    // The index refers to the old list and would point at an unrelated entry of the new one.
    entrySelection_ = -1;
    PlaylistRead read = playlists_.ReadPlaylist(fileName);
    entries_ = std::move(read.records);
    // A file that could not be read shows empty; saving that over it would lose the list.
    shownUnreadable_ = !read.error.isEmpty();
}

QString PlaylistEditorModel::ShownFileName() const {
    return kind_ == EditorKind::Main ? GroupFileName(shownTheme_) : kBackupPlaylistFile;
}

void PlaylistEditorModel::Activate() {
    fileSelection_ = -1;
    entrySelection_ = -1;
    ReadFiles();
}

void PlaylistEditorModel::ReadFiles() {
    files_ = ListMatchingFiles(directory_, kClipPattern);
    fileSelection_ = -1;
}

bool PlaylistEditorModel::ChooseDrive(const QString& rootPath) {
    // Tries the directory last used on this volume, then the volume's root. If "/media/disk/clips"
    // was remembered for "/media/disk" but has since been deleted, the browser opens
    // "/media/disk"; if that cannot be read either, it beeps and stays where it was.
    QString target = lastDirectoryOfVolume_.value(rootPath, rootPath);
    if (!IsReadableDirectory(target)) target = rootPath;
    if (!IsReadableDirectory(target)) {
        boxes_.Beep();
        return false;
    }
    return ChangeDirectory(target);
}

bool PlaylistEditorModel::ChangeDirectory(const QString& path) {
    if (!IsReadableDirectory(path)) {
        boxes_.Beep();
        return false;
    }
    directory_ = QDir::cleanPath(QDir(path).absolutePath());
    lastDirectoryOfVolume_.insert(VolumeRootOf(directory_), directory_);
    // Adding is off until a file is picked in the new directory; ReadFiles also drops the old file
    // selection.
    addEnabled_ = false;
    ReadFiles();
    return true;
}

QString PlaylistEditorModel::SelectedFileName() const {
    return fileSelection_ >= 0 && fileSelection_ < files_.size() ? files_[fileSelection_] : QString();
}

void PlaylistEditorModel::PickFile(int index) {
    if (index < 0 || index >= files_.size()) return;
    fileSelection_ = index;
    addEnabled_ = true;
    currentVideo_ = JoinPickedPath(directory_, files_[index]);
}

// Works as a pair with EntryGotFocus: the list that takes the focus clears the other one's
// selection.
void PlaylistEditorModel::FileGotFocus() { entrySelection_ = -1; }

QString PlaylistEditorModel::EntryPath(int index) const { return RecordPath(TrimRecord(entries_.at(index))); }

QStringList PlaylistEditorModel::EntryTexts() const {
    QStringList texts;
    for (int i = 0; i < entries_.size(); ++i) texts << EntryPath(i);
    return texts;
}

void PlaylistEditorModel::PickEntry(int index) {
    if (index < 0 || index >= entries_.size()) return;
    entrySelection_ = index;
    selIndex_ = static_cast<qint16>(index);
    currentVideo_ = EntryPath(index);
    addEnabled_ = false;
}

// Derives the pick again from the playlist's own selection. With no entry selected, selIndex_
// becomes -1 and currentVideo_ empty, which makes RemoveVideo and AddVideo beep instead of acting
// on an older pick.
void PlaylistEditorModel::EntryGotFocus() {
    fileSelection_ = -1;
    selIndex_ = static_cast<qint16>(entrySelection_);
    currentVideo_ = entrySelection_ >= 0 ? EntryPath(entrySelection_) : QString();
}

// Measures the encoded record, not the characters of the path: 60 bytes still fit, 61 do not.
bool PlaylistEditorModel::FitsRecord(const QString& path) {
    return PathRecord(path).size() <= kPlaylistRecordLength;
}

void PlaylistEditorModel::AddVideo() {
    // Nothing picked (the playlist took the focus with no entry selected): no empty entry.
    if (currentVideo_.isEmpty()) {
        boxes_.Beep();
        return;
    }
    // A longer path would be saved cut and name another file.
    if (!FitsRecord(currentVideo_)) {
        boxes_.Show(parent_, MessageIcon::Exclamation, MessageButtons::Ok, kProductName, kTooLongText);
        return;
    }
    // Duplicates are not checked, so adding the same video twice gives two entries.
    entries_.append(PathRecord(currentVideo_));
}

// Adds what fits and counts the rest, so one message at the end covers the whole directory rather
// than one box for each long path.
void PlaylistEditorModel::AddAll() {
    int leftOut = 0;
    for (const QString& name : files_) {
        const QString path = JoinPickedPath(directory_, name);
        if (FitsRecord(path))
            entries_.append(PathRecord(path));
        else
            ++leftOut;
    }
    if (leftOut > 0)
        boxes_.Show(parent_, MessageIcon::Exclamation, MessageButtons::Ok, kProductName, LeftOutText(leftOut));
}

void PlaylistEditorModel::RemoveVideo() {
    if (selIndex_ == -1) {
        boxes_.Beep();
        return;
    }
    if (entrySelection_ >= 0 && entrySelection_ < entries_.size()) entries_.removeAt(entrySelection_);
    // With entries A, B, C and B picked, removal leaves A, C and picks C at index 1. If C was the
    // one removed, index 2 is past the end and nothing is picked.
    entrySelection_ = -1;
    // The entry that moved into the removed one's place counts as picked.
    if (selIndex_ >= 0 && selIndex_ < entries_.size()) PickEntry(selIndex_);
}

void PlaylistEditorModel::ClearList() {
    entries_.clear();
    entrySelection_ = -1;
}

void PlaylistEditorModel::SelectGroup(int index) {
    if (kind_ != EditorKind::Main) return;
    groups_.Select(index);
    if (ignoreGroupClick_) {
        ignoreGroupClick_ = false;
        return;
    }
    if (groups_.Selected() < 0) return;
    // Must come before LoadEntries, which replaces entries_, and before shownTheme_ changes, as
    // the save takes its file name from there.
    SaveShownPlaylist();
    const QString group = WithoutTrailingBlanks(groups_.SelectedName());
    LoadEntries(GroupFileName(group));
    shownTheme_ = group;
}

void PlaylistEditorModel::SaveShownPlaylist() {
    if (groups_.Selected() < 0) return;
    // A group removed in the groups dialog keeps its file deleted.
    if (groups_.IndexOf(shownTheme_) < 0 || shownUnreadable_) return;
    playlists_.SavePlaylistFile(GroupFileName(shownTheme_), entries_);
}

// Copies the dialog's groups into the editor and shows the first. SelectGroup saves the entries on
// screen beforehand, but only if their group is still in the new list. An emptied list gets the
// default group back in both places.
void PlaylistEditorModel::ApplyGroupsDialogExit() {
    if (kind_ != EditorKind::Main) return;
    SortedNameList& master = groupsDialog_.List();
    groups_.Clear();
    for (const QString& name : master.Names()) groups_.Add(name);
    if (master.Count() == 0) {
        master.Add(kDefaultGroup);
        groups_.Add(kDefaultGroup);
    }
    SelectGroup(0);
}

void PlaylistEditorModel::ShowMoved() {
    boxes_.Show(parent_, MessageIcon::Stop, MessageButtons::Ok, kProductName, kMovedClipText);
}

void PlaylistEditorModel::Preview() {
    // The backup editor checks for the file before touching the device; the main editor finds a
    // missing clip when Open fails.
    if (kind_ == EditorKind::Backup && !QFileInfo::exists(currentVideo_)) {
        ShowMoved();
        return;
    }
    // Stays off until PreviewDone turns it on again.
    copyEnabled_ = false;
    if (device_ == nullptr) {
        ShowMoved();
        return;
    }
    device_->Close();
    // The main editor asks for the audio box at each preview, so a change takes effect on the next
    // one. Without a callback the clip plays silent.
    device_->SetSilent(kind_ == EditorKind::Main ? !(audioChecked_ && audioChecked_()) : backupSilent_);
    if (device_->Open(WithoutTrailingBlanks(currentVideo_)) != 0) {
        ShowMoved();
        return;
    }
    device_->Play(PlayMode::Window, true);
}

void PlaylistEditorModel::PreviewBack() {
    if (device_ == nullptr || device_->Mode() == VideoDevice::kModeNotOpen) return;
    device_->Rewind();
}

void PlaylistEditorModel::PreviewPlay() {
    if (device_ == nullptr || device_->Mode() == VideoDevice::kModeNotOpen) return;
    device_->Play(PlayMode::Window, false);
}

void PlaylistEditorModel::PreviewStop() {
    if (device_ == nullptr || device_->Mode() == VideoDevice::kModeNotOpen) return;
    device_->Stop();
}

void PlaylistEditorModel::ClosePreview() {
    if (device_ != nullptr) device_->Close();
}

// Writes the shown playlist in either configuration. The main editor also saves the group list and
// the selected group's name; edits to other groups were already saved when the user switched away
// from them.
void PlaylistEditorModel::Done() {
    if (kind_ == EditorKind::Backup) {
        if (!shownUnreadable_) playlists_.SavePlaylistFile(kBackupPlaylistFile, entries_);
        return;
    }
    playlists_.SaveThemeList(groupsDialog_.List().Names());
    SaveShownPlaylist();
    settings_.WriteSetting("THEME", "Theme", WithoutTrailingBlanks(groups_.SelectedName()).toLatin1());
}

}  // namespace cl
