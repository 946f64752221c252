#pragma once
// Copy Video of both playlist editors: copies the clip picked last to a place the user
// chooses, after checking that the destination's volume can take it and asking before an
// existing file is replaced. The copy can be cancelled; one that fails says why. The playlist
// is never changed by a copy.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

#include "setup/file_copy.h"

class QWidget;

namespace cl {

class FreeSpace;
class MessageBoxes;
class SaveFileDialog;

// What the operation uses of the editor that runs it and of the platform.
struct CopyVideoPorts {
    MessageBoxes& boxes;
    SaveFileDialog& dialog;
    const FreeSpace& freeSpace;
    QWidget* parent = nullptr;  // the editor, owner of the dialogs
    // Starts the copy and returns once it has ended (copied, cancelled or failed), showing the
    // wait notice with its progress and Cancel meanwhile, then hiding it and repainting the
    // preview area. Empty: the copy runs to its end without a notice.
    std::function<void(FileCopy&)> runCopy;
};

// The file types of the save dialog, the first one active.
QStringList CopyFileTypes();

// n with the pattern "#,###": digits grouped by threes with separator, no decimals, and
// nothing at all for 0.
QString FormatThousands(qint64 n, const QString& separator);

// "Insufficient disk space available!" with both byte counts (the user's thousands separator).
QString InsufficientSpaceText(qint64 freeBytes, qint64 sizeBytes, const QString& separator);

inline const QString kCannotCopyToDriveText =
    QStringLiteral("You cannot copy videos to this drive!\n\rThe disk is either full or a READ ONLY drive.");
inline const QString kCopyOverItselfText = QStringLiteral("You cannot copy video over itself!");
inline const QString kWarningTitle = QStringLiteral("Warning");

// The question before an existing file is replaced (Yes replaces it), and its title.
QString ReplaceQuestionText(const QString& fileName);
inline const QString kCopyTitle = QStringLiteral("Cinelume");

// The message of a copy that failed part-way: where it went, which side failed and the
// system's reason.
QString CopyFailedText(const QString& source, const QString& destination, const FileCopy::Failure& failure);

// Whether source and destination name one file: the same text without regard to letter case,
// or one file reached through another spelling (a symbolic link, "..", a hard link).
bool IsSameFile(const QString& source, const QString& destination);

// Copies source to destination as FileCopy does and waits for the end. Returns whether the
// copy is in place.
bool CopyFileSafely(const QString& source, const QString& destination);

// currentVideo: CurrentVideo of the editor; selectedFileName: the name selected in File1 (no
// directory; empty when none). Reports only through message boxes. A source that has gone and
// a destination directory that cannot be entered end it silently; a copy that fails once
// started says so.
void CopyVideo(const QString& currentVideo, const QString& selectedFileName, const CopyVideoPorts& ports);

}  // namespace cl
