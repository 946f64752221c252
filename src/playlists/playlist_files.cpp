/*
 * Stores lists as back-to-back fixed-length byte records and reads them again. Loads slice the
 * file in ReadRecords; saves size each entry with FixedLength, join them in one buffer and hand it
 * to WriteFileAtomically. Nothing in a file tells its record length, so the load and the save of
 * one file must use the same constant. Loads, saves and deletes get their paths from PathOf and so
 * agree on them.
 */
#include "playlists/playlist_files.h"

#include <QDir>
#include <QFile>
#include <utility>

#include "store/atomic_file.h"
#include "store/text.h"

namespace cl {
namespace {

// Every whole record of the file (at most kMaxRecords), creating an absent file empty.
// A file that cannot be read yields no records and the reason.
PlaylistRead ReadRecords(const QString& path, int recordLength) {
    QFile file(path);
    if (!file.exists()) {
        // NewOnly makes the open fail if the file has appeared since the check, so its content is
        // not truncated.
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) return {{}, file.errorString()};
    // Bounds the memory a huge file can take: 32767 records of 60 bytes are 1966020 bytes.
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxRecords) * recordLength);
    // A failed read can return few or no bytes, so only the error state tells it from a short
    // file.
    if (file.error() != QFileDevice::NoError) return {{}, file.errorString()};
    PlaylistRead read;
    // Integer division leaves out a partial record: 130 bytes at length 60 give 2 records, and the
    // last 10 bytes are not loaded.
    const qsizetype count = bytes.size() / recordLength;
    read.records.reserve(count);
    for (qsizetype k = 0; k < count; ++k) read.records.append(bytes.mid(k * recordLength, recordLength));
    return read;
}

QByteArray FixedLength(QByteArray bytes, int length) {
    // leftJustified only pads by default; a longer value left uncut would shift the records after
    // it.
    if (bytes.size() > length) bytes.truncate(length);
    return bytes.leftJustified(length, ' ');
}

}  // namespace

PlaylistFiles::PlaylistFiles(QString moduleDir) : moduleDir_(std::move(moduleDir)) {}

QString PlaylistFiles::PathOf(const QString& fileName) const {
    QString name = WithoutTrailingBlanks(fileName);
    // QDir::filePath returns an absolute name unchanged, so a leading '/' would bypass the module
    // directory.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) name.remove(0, 1);
    return QDir(moduleDir_).filePath(name);
}

PlaylistRead PlaylistFiles::ReadPlaylist(const QString& fileName) const {
    return ReadRecords(PathOf(fileName), kPlaylistRecordLength);
}

bool PlaylistFiles::SavePlaylistFile(const QString& fileName, const QList<QByteArray>& entries) const {
    QByteArray bytes;
    bytes.reserve(entries.size() * kPlaylistRecordLength);
    for (const QByteArray& entry : entries) bytes += FixedLength(entry, kPlaylistRecordLength);
    return WriteFileAtomically(PathOf(fileName), bytes);
}

QStringList PlaylistFiles::LoadThemeList() const {
    QStringList names;
    for (const QByteArray& record : ReadRecords(PathOf(kThemeListFile), kThemeRecordLength).records)
        names.append(QString::fromLatin1(TrimRecord(record)));
    return names;
}

bool PlaylistFiles::SaveThemeList(const QStringList& names) const {
    QByteArray bytes;
    bytes.reserve(names.size() * kThemeRecordLength);
    // Latin-1 takes one byte per character, so the cut to 8 bytes counts characters, and
    // LoadThemeList decodes the same way.
    for (const QString& name : names)
        bytes += FixedLength(WithoutTrailingBlanks(name).toLatin1(), kThemeRecordLength);
    return WriteFileAtomically(PathOf(kThemeListFile), bytes);
}

void PlaylistFiles::DeleteGroupPlaylist(const QString& group) const {
    const QString name = WithoutTrailingBlanks(group);
    // Letters and digits leave no room for a separator or "..", so the path below stays in the
    // module directory.
    if (!IsGroupNameText(name) || IsReservedGroupName(name)) return;
    const QString path = PathOf(GroupFileName(name));
    if (QFile::exists(path)) QFile::remove(path);
}

QString GroupFileName(const QString& group) { return WithoutTrailingBlanks(group) + QStringLiteral(".dat"); }

bool IsGroupNameText(const QString& name) {
    if (name.isEmpty() || name.size() > kThemeRecordLength) return false;
    for (const QChar c : name)
        if (!IsAsciiLetterOrDigit(c.unicode())) return false;
    return true;
}

bool IsReservedGroupName(const QString& name) {
    const QString trimmed = WithoutTrailingBlanks(name);
    return trimmed.compare(QStringLiteral("clthemes"), Qt::CaseInsensitive) == 0 ||
           trimmed.compare(QStringLiteral("vidback"), Qt::CaseInsensitive) == 0;
}

QByteArray TrimRecord(const QByteArray& record) { return WithoutTrailingBlanks(record); }

QString RecordPath(const QByteArray& record) { return QFile::decodeName(TrimRecord(record)); }

// Not padded here; SavePlaylistFile brings the bytes to record length.
QByteArray PathRecord(const QString& path) { return QFile::encodeName(path); }

}  // namespace cl
