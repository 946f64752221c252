#include "playlists/playlist_files.h"

#include <QDir>
#include <QFile>
#include <utility>

#include "store/atomic_file.h"

namespace cl {
namespace {

QString WithoutTrailingSpaces(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' ')) --end;
    text.truncate(end);
    return text;
}

// Every whole record of the file (at most kMaxRecords), creating an absent file empty.
// A file that cannot be opened or created yields no records.
QList<QByteArray> ReadRecords(const QString& path, int recordLength) {
    QFile file(path);
    if (!file.exists()) {
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxRecords) * recordLength);
    QList<QByteArray> records;
    const qsizetype count = bytes.size() / recordLength;
    records.reserve(count);
    for (qsizetype k = 0; k < count; ++k) records.append(bytes.mid(k * recordLength, recordLength));
    return records;
}

QByteArray FixedLength(QByteArray bytes, int length) {
    if (bytes.size() > length) bytes.truncate(length);
    return bytes.leftJustified(length, ' ');
}

}  // namespace

PlaylistFiles::PlaylistFiles(QString moduleDir) : moduleDir_(std::move(moduleDir)) {}

QString PlaylistFiles::PathOf(const QString& fileName) const {
    QString name = WithoutTrailingSpaces(fileName);
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) name.remove(0, 1);
    return QDir(moduleDir_).filePath(name);
}

void PlaylistFiles::LoadPlaylistFile(const QString& fileName) {
    playlist_ = ReadRecords(PathOf(fileName), kPlaylistRecordLength);
}

bool PlaylistFiles::SavePlaylistFile(const QString& fileName, const QList<QByteArray>& entries) const {
    QByteArray bytes;
    bytes.reserve(entries.size() * kPlaylistRecordLength);
    for (const QByteArray& entry : entries) bytes += FixedLength(entry, kPlaylistRecordLength);
    return WriteFileAtomically(PathOf(fileName), bytes);
}

QStringList PlaylistFiles::LoadThemeList() const {
    QStringList names;
    for (const QByteArray& record : ReadRecords(PathOf(kThemeListFile), kThemeRecordLength))
        names.append(QString::fromLatin1(TrimRecord(record)));
    return names;
}

bool PlaylistFiles::SaveThemeList(const QStringList& names) const {
    QByteArray bytes;
    bytes.reserve(names.size() * kThemeRecordLength);
    for (const QString& name : names)
        bytes += FixedLength(WithoutTrailingSpaces(name).toLatin1(), kThemeRecordLength);
    return WriteFileAtomically(PathOf(kThemeListFile), bytes);
}

void PlaylistFiles::DeleteGroupPlaylist(const QString& group) const {
    const QString name = WithoutTrailingSpaces(group);
    if (!IsGroupNameText(name) || IsReservedGroupName(name)) return;
    const QString path = PathOf(GroupFileName(name));
    if (QFile::exists(path)) QFile::remove(path);
}

QString GroupFileName(const QString& group) { return WithoutTrailingSpaces(group) + QStringLiteral(".dat"); }

bool IsGroupNameText(const QString& name) {
    if (name.isEmpty() || name.size() > kThemeRecordLength) return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool letterOrDigit = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

bool IsReservedGroupName(const QString& name) {
    const QString trimmed = WithoutTrailingSpaces(name);
    return trimmed.compare(QStringLiteral("clthemes"), Qt::CaseInsensitive) == 0 ||
           trimmed.compare(QStringLiteral("vidback"), Qt::CaseInsensitive) == 0;
}

QByteArray TrimRecord(const QByteArray& record) {
    qsizetype end = record.size();
    while (end > 0 && record[end - 1] == ' ') --end;
    return record.left(end);
}

QString RecordPath(const QByteArray& record) { return QFile::decodeName(TrimRecord(record)); }

QByteArray PathRecord(const QString& path) { return QFile::encodeName(path); }

}  // namespace cl
