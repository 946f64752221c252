#include "setup/copy_video.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <filesystem>
#include <system_error>

#include "platform/free_space.h"
#include "platform/message_boxes.h"
#include "platform/qt_window_handle.h"
#include "platform/save_file_dialog.h"

namespace cl {
namespace {

constexpr qint64 kCopyChunk = 1 << 20;

std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Runs hideNotice however the copy step ends.
class NoticeGuard {
public:
    explicit NoticeGuard(const CopyVideoPorts& ports) : ports_(ports) {
        if (ports_.showNotice) ports_.showNotice();
    }
    ~NoticeGuard() {
        if (ports_.hideNotice) ports_.hideNotice();
    }
    NoticeGuard(const NoticeGuard&) = delete;
    NoticeGuard& operator=(const NoticeGuard&) = delete;

private:
    const CopyVideoPorts& ports_;
};

}  // namespace

QStringList CopyFileTypes() {
    return {QStringLiteral("AVI Files (*.avi)"), QStringLiteral("MOV Files (*.mov)"),
            QStringLiteral("All Files (*.*)")};
}

QString FormatThousands(qint64 n, const QString& separator) {
    if (n == 0) return {};
    const bool negative = n < 0;
    QString digits = QString::number(n);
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
    std::error_code error;
    const bool same = std::filesystem::equivalent(NativePath(source), NativePath(destination), error);
    return !error && same;
}

bool CopyFileSafely(const QString& source, const QString& destination) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(destination);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray buffer(kCopyChunk, Qt::Uninitialized);
    for (;;) {
        // Read to the end the file reports, not to the size it claimed: 0 is the end, -1 an error.
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got == 0) break;
        if (got < 0 || out.write(buffer.constData(), got) != got) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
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
    const QString source = sourceInfo.absoluteFilePath();

    const QFileInfo destinationInfo(*chosen);
    const QString destination = destinationInfo.absoluteFilePath();
    const QString destinationDir = destinationInfo.absolutePath();
    // The destination's directory becomes the process's current one, so that the next save
    // dialog opens where this copy went.
    if (!QDir::setCurrent(destinationDir)) return;
    const qint64 freeBytes = ports.freeSpace.BytesFree(destinationDir);

    const QString separator = QLocale::system().groupSeparator();
    if (freeBytes < 1) {
        ports.boxes.Beep();
        ports.boxes.Show(HandleOf(ports.parent), MessageIcon::Exclamation, MessageButtons::Ok, kWarningTitle,
                         kCannotCopyToDriveText);
        return;
    }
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

    NoticeGuard notice(ports);
    CopyFileSafely(source, destination);  // a failure is absorbed without a message
}

}  // namespace cl
