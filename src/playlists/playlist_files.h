#pragma once
// The group list "clthemes.dat", one playlist file per video group (<name>.dat) and the
// backup playlist "vidback.dat", all in the module directory: fixed-length records filled
// with spaces, no header, no separators. Records are bytes, as the file system gives paths.
//
// A damaged file whose length is no whole number of records loads its whole records; the
// bytes of the partial record at its end are ignored (and dropped by the next save). At most
// kMaxRecords records are loaded. Saves replace the file atomically, so a crash or a full
// disk during a save leaves the old list whole.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace cl {

inline constexpr int kPlaylistRecordLength = 60;
inline constexpr int kThemeRecordLength = 8;
inline constexpr int kMaxRecords = 32767;
inline const QString kThemeListFile = QStringLiteral("clthemes.dat");
inline const QString kBackupPlaylistFile = QStringLiteral("vidback.dat");
inline const QString kDefaultGroup = QStringLiteral("default");

// What reading a playlist file gave: its whole records, each keeping its fill spaces, and
// why the file could not be read (empty when it could; the records are then empty too).
struct PlaylistRead {
    QList<QByteArray> records;
    QString error;
};

// The files of one module directory. It keeps nothing between calls: every read returns what
// the file holds now.
class PlaylistFiles {
public:
    explicit PlaylistFiles(QString moduleDir);

    const QString& ModuleDir() const { return moduleDir_; }

    // <module dir>/<fileName>; trailing spaces and a leading '/' or '\' of fileName dropped.
    QString PathOf(const QString& fileName) const;

    // Every whole record of the playlist file (an absent file is created empty).
    PlaylistRead ReadPlaylist(const QString& fileName) const;

    // Writes the entries as records 1..n, each cut or filled to 60 bytes; replaces the file
    // atomically. Returns false when the file could not be written (old file kept).
    bool SavePlaylistFile(const QString& fileName, const QList<QByteArray>& entries) const;

    // The group names of "clthemes.dat" in file order, trailing spaces removed (an absent
    // file is created empty).
    QStringList LoadThemeList() const;
    bool SaveThemeList(const QStringList& names) const;

    // Deletes <group>.dat when it exists. Names that cannot form a group file of their own
    // (not IsGroupNameText, or IsReservedGroupName) delete nothing: "clthemes" or "vidback"
    // would otherwise remove the group list or the backup playlist.
    void DeleteGroupPlaylist(const QString& group) const;

private:
    QString moduleDir_;
};

// The playlist file name of a group: the name without trailing spaces followed by ".dat".
QString GroupFileName(const QString& group);

// Whether name is 1 to 8 ASCII letters and digits (a name that can form a group file).
bool IsGroupNameText(const QString& name);

// Whether a group of that name would share its file with the group list or the backup
// playlist ("clthemes", "vidback", in any letter case).
bool IsReservedGroupName(const QString& name);

// A record's text without its fill: trailing spaces removed.
QByteArray TrimRecord(const QByteArray& record);

// A record's path as a file name (bytes as the file system gives them).
QString RecordPath(const QByteArray& record);
QByteArray PathRecord(const QString& path);

}  // namespace cl
