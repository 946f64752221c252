/*
 * Keeps a sorted list of group names with its selection, and applies the rules for adding and
 * removing groups. SortedNameList adjusts the selected index on each insertion and removal, so the
 * selection follows its entry. GroupsDialogModel checks typed text before it reaches the list, and
 * on removal deletes the playlist file before the entry. Adding touches the list alone, whereas a
 * confirmed removal acts on the disk at once.
 */
#include "setup/editor_groups.h"

#include "platform/message_boxes.h"
#include "playlists/playlist_files.h"
#include "store/display.h"
#include "store/text.h"

namespace cl {
namespace {


// Names that differ just in letter case are ordered by character code, so "A" comes before "a" and
// the order does not depend on which was added first.
bool SortsBefore(const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

void SortedNameList::Clear() {
    names_.clear();
    selected_ = -1;
}

int SortedNameList::Add(const QString& name) {
    qsizetype at = 0;
    while (at < names_.size() && !SortsBefore(name, names_[at])) ++at;
    names_.insert(at, name);
    // With "a" and "c" listed and "c" selected (index 1), adding "b" puts it at 1 and moves the
    // selection to 2, still on "c".
    if (selected_ >= at) ++selected_;
    return static_cast<int>(at);
}

void SortedNameList::RemoveAt(int index) {
    if (index < 0 || index >= Count()) return;
    names_.removeAt(index);
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
}

void SortedNameList::Select(int index) { selected_ = index >= 0 && index < Count() ? index : -1; }

int SortedNameList::IndexOf(const QString& name) const { return static_cast<int>(names_.indexOf(name)); }

bool IsUsableGroupName(const QString& name) {
    return !name.isEmpty() && !IsReservedGroupName(name) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

GroupsDialogModel::GroupsDialogModel(PlaylistFiles& files, MessageBoxes& boxes) : files_(files), boxes_(boxes) {}

bool GroupsDialogModel::AddNewGroup(QString& text) {
    const QString trimmed = WithoutTrailingBlanks(text);
    if (trimmed.isEmpty()) {
        boxes_.Beep();
        return false;
    }
    // The length is taken with trailing blanks: eight letters and a blank are refused. The text is
    // cut to eight characters and left for the user to confirm again.
    if (text.size() > kMaxGroupNameLength) {
        boxes_.Beep();
        boxes_.Show(parent_, MessageIcon::Stop, MessageButtons::Ok, kProductName,
                    QStringLiteral("Maximum of 8 characters allowed."));
        text = text.left(kMaxGroupNameLength);
        return false;
    }
    for (const QChar c : trimmed) {
        if (!IsAsciiLetterOrDigit(c.unicode())) {
            boxes_.Beep();
            boxes_.Show(parent_, MessageIcon::Stop, MessageButtons::Ok, kProductName,
                        QStringLiteral("The group name contains an invalid character.  Use letters and numbers only."));
            return false;
        }
    }
    // Their files would be the group list and the backup playlist.
    if (IsReservedGroupName(trimmed)) {
        boxes_.Beep();
        boxes_.Show(parent_, MessageIcon::Stop, MessageButtons::Ok, kProductName,
                    QStringLiteral("The group name ") + trimmed +
                        QStringLiteral(" is kept for the program's own files.  Choose another name."));
        return false;
    }
    // Both sides are lowered, since entries already in the list may hold capitals, while names
    // added here are stored in lower case.
    const QString wanted = trimmed.toLower();
    for (const QString& entry : list_.Names()) {
        if (WithoutTrailingBlanks(entry).toLower() == wanted) {
            boxes_.Show(parent_, MessageIcon::Stop, MessageButtons::Ok, kProductName,
                        QStringLiteral("The group ") + trimmed + QStringLiteral(" already exists."));
            text.clear();
            return false;
        }
    }
    list_.Add(WithoutTrailingBlanks(text.left(kMaxGroupNameLength).toLower()));
    text.clear();
    return true;
}

void GroupsDialogModel::RemoveGroup() {
    const int index = list_.Selected();
    if (index < 0) {
        boxes_.Beep();
        return;
    }
    // The name is copied before the question and the removal, as the selected entry is gone
    // afterwards.
    const QString group = WithoutTrailingBlanks(list_.SelectedName());
    const MessageAnswer answer =
        boxes_.Show(parent_, MessageIcon::None, MessageButtons::OkCancel, kProductName,
                    QStringLiteral("Are you sure you want to delete group '") + group +
                        QStringLiteral("' from your video group list?"));
    if (answer != MessageAnswer::Ok) return;
    // A name that is no group file of its own (read from a damaged list) deletes no file.
    if (IsUsableGroupName(group)) files_.DeleteGroupPlaylist(group);
    list_.RemoveAt(index);
    // With three groups, removing index 1 selects the former third one. Removing index 2 leaves
    // two entries, so 2 is out of range and nothing is selected.
    list_.Select(index);  // the group that moved into its place, if any
}

}  // namespace cl
