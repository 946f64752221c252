#pragma once
// The editors' file browser: the drive list (mounted volumes a user keeps files on), the
// directory list of the chosen directory's tree and the clip files of that directory.

#include <QList>
#include <QString>
#include <QStringList>

namespace cl {

struct Volume {
    QString rootPath;  // "/", "/media/cdrom"
    QString name;      // the volume's label, may be empty
    QString Caption() const;  // "/media/cdrom [DISC]", or the root path alone
};

// Whether a file system of this type holds a user's files (not proc, sysfs, cgroup, ...).
// tmpfs counts only when mounted at /tmp.
bool IsUserVolume(const QString& fileSystemType, const QString& rootPath);

// The mounted, ready user volumes, sorted by root path; the volume of mustInclude (the
// current directory) is always listed.
QList<Volume> ListVolumes(const QString& mustInclude);

// The root path of the volume that holds path.
QString VolumeRootOf(const QString& path);

// One line of the directory list: the path's ancestors from "/" down to the path itself
// (depth 0, 1, ...) followed by its subdirectories, one level deeper.
struct DirEntry {
    QString path;
    QString label;  // the last component ("/" for the root)
    int depth = 0;
    bool isOpen = false;  // an ancestor or the directory itself
};

QList<DirEntry> DirectoryTree(const QString& path);

// Whether path is a directory whose contents can be listed.
bool IsReadableDirectory(const QString& path);

// AVI and QuickTime first, then the other containers libmpv plays, which play as AVI clips do.
inline const QString kClipPattern = QStringLiteral("*.avi;*.mov;*.mp4;*.m4v;*.mkv;*.webm;*.mpg;*.mpeg;*.ogv");

// The names of the files of dir that match the pattern (";"-separated wildcards, without
// regard to letter case), sorted by name without regard to letter case; hidden files left out.
QStringList ListMatchingFiles(const QString& dir, const QString& pattern);

// The full path of a file picked in dir: one '/' between them, none added after a root.
QString JoinPickedPath(const QString& dir, const QString& fileName);

}  // namespace cl
