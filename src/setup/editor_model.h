#pragma once
// The rules of the playlist editor, in both configurations, without widgets: the file
// browser's state, the playlist entries (records as bytes), the picks (CurrentVideo,
// SelIndex), the group lists and their saves, the preview and the file effects of Done.
// The window (FrmPlaylistEditor) turns its events into these calls and shows the state.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "setup/editor_file_browser.h"
#include "setup/editor_groups.h"

#include "platform/window_handle.h"

namespace cl {

class MessageBoxes;
class PlaylistFiles;
class Settings;
class VideoDevice;

enum class EditorKind { Main, Backup };

inline const QString kBackupGroup = QStringLiteral("backup");
inline const QString kMovedClipText = QStringLiteral(
    "The selected video has been moved from its original location.  Please delete this video from the playlist.");

class PlaylistEditorModel {
public:
    // audioChecked tells whether the setup window's "Audio" box is ticked.
    PlaylistEditorModel(EditorKind kind, Settings& settings, PlaylistFiles& files, MessageBoxes& boxes,
                        std::function<bool()> audioChecked);

    EditorKind Kind() const { return kind_; }
    void SetBoxParent(WindowHandle* parent);
    // The preview device (not owned); nullptr makes every preview fail with the moved-clip message.
    void SetPreviewDevice(VideoDevice* device) { device_ = device; }

    // Opening, once: the group lists, the shown playlist, the browser in startDirectory, the
    // display mode "Window".
    void Open(const QString& startDirectory);
    // Activation: both selections cleared, the file list read again.
    void Activate();

    // File browser. A volume or directory that cannot be read beeps and changes nothing.
    bool ChooseDrive(const QString& rootPath);
    bool ChangeDirectory(const QString& path);
    const QString& Directory() const { return directory_; }
    const QStringList& Files() const { return files_; }
    int FileSelection() const { return fileSelection_; }
    QString SelectedFileName() const;
    void PickFile(int index);
    void FileGotFocus();

    // Playlist.
    const QList<QByteArray>& Entries() const { return entries_; }
    QStringList EntryTexts() const;
    int EntrySelection() const { return entrySelection_; }
    void PickEntry(int index);
    void EntryGotFocus();
    void AddVideo();
    void AddAll();
    void RemoveVideo();
    void ClearList();

    // Video groups (main editor); the backup editor lists the single group "backup".
    const SortedNameList& Groups() const { return groups_; }
    GroupsDialogModel& GroupsDialog() { return groupsDialog_; }
    const GroupsDialogModel& GroupsDialog() const { return groupsDialog_; }
    void SelectGroup(int index);     // the selection event of lstTheme
    void ApplyGroupsDialogExit();    // Exit of the groups dialog
    const QString& ShownTheme() const { return shownTheme_; }
    bool IgnoreGroupClick() const { return ignoreGroupClick_; }

    // Preview through the device in the preview area.
    void Preview();
    void PreviewDone() { copyEnabled_ = true; }
    void PreviewBack();
    void PreviewPlay();
    void PreviewStop();
    void ClosePreview();

    // Done: the file effects of the editor's confirmation (the caller closes the window).
    void Done();

    const QString& CurrentVideo() const { return currentVideo_; }
    qint16 SelIndex() const { return selIndex_; }
    bool AddEnabled() const { return addEnabled_; }
    bool CopyEnabled() const { return copyEnabled_; }
    // The file the editor edits now: "vidback.dat", or the shown group's file.
    QString ShownFileName() const;

private:
    void OpenMain();
    void OpenBackup();
    void LoadEntries(const QString& fileName);
    void SaveShownPlaylist();
    void ReadFiles();
    void ShowMoved();
    QString EntryPath(int index) const;
    // Whether path fits a playlist record; tells the user when it does not.
    static bool FitsRecord(const QString& path);  // its bytes fit one 60-byte record

    EditorKind kind_;
    Settings& settings_;
    PlaylistFiles& playlists_;
    MessageBoxes& boxes_;
    std::function<bool()> audioChecked_;
    WindowHandle* parent_ = nullptr;
    bool shownUnreadable_ = false;  // the shown playlist file could not be read
    VideoDevice* device_ = nullptr;

    QString directory_;
    QHash<QString, QString> lastDirectoryOfVolume_;
    QStringList files_;
    int fileSelection_ = -1;

    QList<QByteArray> entries_;
    int entrySelection_ = -1;

    SortedNameList groups_;
    GroupsDialogModel groupsDialog_;
    QString shownTheme_;
    bool ignoreGroupClick_ = false;

    QString currentVideo_;
    qint16 selIndex_ = -1;
    bool addEnabled_ = false;
    bool copyEnabled_ = true;
    bool backupSilent_ = false;
};

}  // namespace cl
