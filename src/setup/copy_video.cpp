/*
 * Takes a chosen video through the save dialog, a row of checks and the copy itself, and turns
 * each refusal or failure into message text. CopyVideo is the path through it all: it fixes both
 * paths as absolute, tests the free space, whether both names are one file and whether something
 * would be replaced, and then runs a FileCopy. The text helpers and IsSameFile keep no state, but
 * CopyVideo changes the process's current directory, and that change stays even when a later check
 * refuses the copy.
 */
#include "setup/copy_video.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/free_space.h"
#include "platform/message_boxes.h"
#include "platform/qt_window_handle.h"
#include "platform/save_file_dialog.h"

namespace cl {
namespace {

std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

QStringList CopyFileTypes() {
    return {QStringLiteral("AVI Files (*.avi)"), QStringLiteral("MOV Files (*.mov)"),
            QStringLiteral("All Files (*.*)")};
}

// The digits are counted from the right: 1234567 has seven, so a separator goes in where
// four-digit and three-digit tails begin (i = 1 and i = 4), giving 1,234,567.
QString FormatThousands(qint64 n, const QString& separator) {
    if (n == 0) return {};
    const bool negative = n < 0;
    QString digits = QString::number(n);
    // The sign is taken off the text rather than by negating n, since the lowest qint64 has no
    // positive counterpart.
    if (negative) digits.remove(0, 1);
    QString grouped;
    const qsizetype count = digits.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) grouped += separator;
        grouped += digits[i];
    }
    return negative ? QStringLiteral("-") + grouped : grouped;
}

QString InsufficientSpaceText(qint64 freeBytes, qint64 sizeBytes, const QString& separator) {
    // Line feed before carriage return, and two blanks after "Space needed:".
    return QStringLiteral("Insufficient disk space available!\n\r\n\rFree disk space: ") +
           FormatThousands(freeBytes, separator) + QStringLiteral(" bytes\n\rSpace needed:  ") +
           FormatThousands(sizeBytes, separator) + QStringLiteral(" bytes");
}

bool IsSameFile(const QString& source, const QString& destination) {
    if (source.compare(destination, Qt::CaseInsensitive) == 0) return true;
    // The error code overload does not throw for a file system error. An error, as for a
    // destination that does not exist yet, counts as "not the same file".
    std::error_code error;
    const bool same = std::filesystem::equivalent(NativePath(source), NativePath(destination), error);
    return !error && same;
}

QString ReplaceQuestionText(const QString& fileName) {
    return QStringLiteral("\"%1\" already exists.\r\nDo you want to replace it?").arg(fileName);
}

QString CopyFailedText(const QString& source, const QString& destination, const FileCopy::Failure& failure) {
    const QString reason = QString::fromLocal8Bit(std::strerror(failure.error));
    // Both values go into one arg call, so a "%2" inside a path is not taken for a placeholder.
    const QString step = failure.side == FileCopy::Side::Source
                             ? QStringLiteral("Reading \"%1\" failed: %2").arg(source, reason)
                             : QStringLiteral("Writing the copy failed: %1").arg(reason);
    return QStringLiteral("The video could not be copied to \"%1\".\r\n\r\n%2").arg(destination, step);
}

bool CopyFileSafely(const QString& source, const QString& destination) {
    FileCopy copy(source, destination, QFileInfo(source).size());
    copy.Start();
    copy.Wait();
    return copy.CurrentState() == FileCopy::State::Copied;
}

void CopyVideo(const QString& currentVideo, const QString& selectedFileName, const CopyVideoPorts& ports) {
    if (currentVideo.startsWith(QLatin1Char(' '))) {
        ports.boxes.Beep();
        return;
    }
    const std::optional<QString> chosen =
        ports.dialog.GetSaveFileName(ports.parent, QDir::currentPath(), selectedFileName, CopyFileTypes());
    if (!chosen) return;

    // A source that has gone (moved, deleted, never picked) ends the operation silently.
    const QFileInfo sourceInfo(currentVideo);
    if (currentVideo.isEmpty() || !sourceInfo.isFile()) return;
    const qint64 size = sourceInfo.size();
    // Both paths are made absolute before setCurrent below; a relative one would afterwards be
    // looked up from the destination's directory.
    const QString source = sourceInfo.absoluteFilePath();

    const QFileInfo destinationInfo(*chosen);
    const QString destination = destinationInfo.absoluteFilePath();
    const QString destinationDir = destinationInfo.absolutePath();
    // The destination's directory becomes the process's current one, so that the next save
    // dialog opens where this copy went.
    if (!QDir::setCurrent(destinationDir)) return;
    const qint64 freeBytes = ports.freeSpace.BytesFree(destinationDir);

    const QString separator = QLocale::system().groupSeparator();
    // This comes before the size check because FormatThousands gives nothing for 0, which would
    // leave a gap in that message. An empty source is refused here too.
    if (freeBytes < 1) {
        ports.boxes.Beep();
        ports.boxes.Show(HandleOf(ports.parent), MessageIcon::Exclamation, MessageButtons::Ok, kWarningTitle,
                         kCannotCopyToDriveText);
        return;
    }
    // A file that fits exactly passes: 500 bytes into 500 free go ahead, 501 are refused. The
    // space of a file about to be replaced is not counted as free.
    if (size > freeBytes) {
        ports.boxes.Beep();
        ports.boxes.Show(HandleOf(ports.parent), MessageIcon::Exclamation, MessageButtons::Ok, kWarningTitle,
                         InsufficientSpaceText(freeBytes, size, separator));
        return;
    }
    if (IsSameFile(source, destination)) {
        ports.boxes.Show(HandleOf(ports.parent), MessageIcon::Exclamation, MessageButtons::Ok, kWarningTitle,
                         kCopyOverItselfText);
        return;
    }

    // Asked only now, so that no question comes before a refusal. A directory is not a file to
    // replace: the copy itself then fails and says so.
    if (const QFileInfo existing(destination); existing.exists() && !existing.isDir()) {
        const MessageAnswer answer = ports.boxes.Show(HandleOf(ports.parent), MessageIcon::Exclamation, MessageButtons::YesNo,
                                                      kCopyTitle, ReplaceQuestionText(existing.fileName()));
        if (answer != MessageAnswer::Yes) return;
    }

    FileCopy copy(source, destination, size);
    // runCopy has to return after the end of the copy, not before: copy is a local object, and its
    // final state is read right below.
    if (ports.runCopy) {
        ports.runCopy(copy);
    } else {
        copy.Start();
        copy.Wait();
    }
    // A cancelled copy gets no message, since the user asked for it.
    if (copy.CurrentState() == FileCopy::State::Failed)
        ports.boxes.Show(HandleOf(ports.parent), MessageIcon::Stop, MessageButtons::Ok, kCopyTitle,
                         CopyFailedText(source, destination, copy.LastFailure()));
}

}  // namespace cl
