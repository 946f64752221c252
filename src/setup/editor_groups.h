#pragma once
// The video group lists: a sorted list box's contents, and the rules of the video groups
// dialog (frmThemes), whose list is the master list that the editor's Done writes.

#include <QString>
#include <QStringList>

#include "platform/window_handle.h"

namespace cl {

class MessageBoxes;
class PlaylistFiles;

// The entries and selection of a sorted list box: names are kept in alphabetical order
// without regard to letter case; -1 selects nothing.
class SortedNameList {
public:
    void Clear();
    int Add(const QString& name);  // returns the index the name got; the selection stays on its entry
    void RemoveAt(int index);
    void Select(int index);        // out of range selects nothing

    const QStringList& Names() const { return names_; }
    int Count() const { return static_cast<int>(names_.size()); }
    int Selected() const { return selected_; }
    QString SelectedName() const { return selected_ >= 0 ? names_[selected_] : QString(); }
    int IndexOf(const QString& name) const;  // exact comparison; -1 when absent

private:
    QStringList names_;
    int selected_ = -1;
};

inline constexpr int kMaxGroupNameLength = 8;

// A group name read from the group list file that the editors can use: one whose playlist
// file would not be the group list, the backup playlist or a file outside the module directory.
bool IsUsableGroupName(const QString& name);

class GroupsDialogModel {
public:
    GroupsDialogModel(PlaylistFiles& files, MessageBoxes& boxes);

    SortedNameList& List() { return list_; }
    const SortedNameList& List() const { return list_; }
    void SetBoxParent(WindowHandle* parent) { parent_ = parent; }

    // Add New Group with the typed text: the rules in their order, each refusal with its beep
    // or message; text becomes what the text box holds afterwards. Returns whether a group was
    // added.
    bool AddNewGroup(QString& text);

    // Remove Group: asks first, then deletes the group's playlist file and its entry.
    void RemoveGroup();

private:
    PlaylistFiles& files_;
    MessageBoxes& boxes_;
    WindowHandle* parent_ = nullptr;
    SortedNameList list_;
};

}  // namespace cl
