/*
 * Answers the editors' questions about the file system: which volumes to offer, what the directory
 * list shows and which files match. ListVolumes filters the mounted volumes through IsUserVolume,
 * which judges by file system type and by mount point, and adds the volume of the current
 * directory whatever that verdict is. DirectoryTree and ListMatchingFiles read the disk anew at
 * each call. The one thing kept between calls is the constant set of file system types.
 */
#include "setup/editor_file_browser.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>

#include "setup/editor_groups.h"
#include "store/text.h"

namespace cl {
namespace {

// Kernel and service file systems that never hold a user's clips.
const QSet<QString>& PseudoFileSystems() {
    static const QSet<QString> types{
        QStringLiteral("proc"),       QStringLiteral("sysfs"),      QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("tmpfs"),      QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),    QStringLiteral("securityfs"), QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),    QStringLiteral("pstore"),     QStringLiteral("bpf"),
        QStringLiteral("mqueue"),     QStringLiteral("hugetlbfs"),  QStringLiteral("configfs"),
        QStringLiteral("fusectl"),    QStringLiteral("autofs"),     QStringLiteral("binfmt_misc"),
        QStringLiteral("efivarfs"),   QStringLiteral("rpc_pipefs"), QStringLiteral("nsfs"),
        QStringLiteral("ramfs"),      QStringLiteral("squashfs"),   QStringLiteral("selinuxfs"),
        QStringLiteral("fuse.gvfsd-fuse"), QStringLiteral("fuse.portal"), QStringLiteral("nfsd"),
    };
    return types;
}

// The slash is added before the prefix test so that whole components are compared: "/dev/shm" is
// under "/dev", "/devices" is not.
bool IsUnderSystemTree(const QString& root) {
    for (const char* tree : {"/proc", "/sys", "/dev", "/run/user", "/run/lock", "/snap"}) {
        const QString prefix = QLatin1String(tree);
        if (root == prefix || root.startsWith(prefix + QLatin1Char('/'))) return true;
    }
    return false;
}

QString LastComponent(const QString& path) {
    // Without this the root's label would be empty, as nothing follows its last slash.
    if (path == QLatin1String("/")) return path;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

QString Volume::Caption() const {
    return name.isEmpty() ? rootPath : rootPath + QStringLiteral(" [") + name + QLatin1Char(']');
}

bool IsUserVolume(const QString& fileSystemType, const QString& rootPath) {
    // Decided before the set is asked, because tmpfs is in the set as well and would be refused
    // even at /tmp.
    if (fileSystemType == QLatin1String("tmpfs")) return rootPath == QLatin1String("/tmp");
    if (PseudoFileSystems().contains(fileSystemType)) return false;
    return !IsUnderSystemTree(rootPath);
}

QString VolumeRootOf(const QString& path) {
    const QStorageInfo volume(path);
    return volume.isValid() ? volume.rootPath() : QStringLiteral("/");
}

QList<Volume> ListVolumes(const QString& mustInclude) {
    QList<Volume> volumes;
    QSet<QString> roots;
    const QString currentRoot = VolumeRootOf(mustInclude);
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid() || !info.isReady()) continue;
        const QString root = info.rootPath();
        // Several mounts can share one mount point; the first one listed stands for it.
        if (roots.contains(root)) continue;
        // The current directory's volume skips the filter, so a clip directory on a tmpfs
        // elsewhere still has its drive in the list.
        if (root != currentRoot && !IsUserVolume(QString::fromLatin1(info.fileSystemType()), root)) continue;
        roots.insert(root);
        volumes.append({root, info.name()});
    }
    // Reached when the current volume was not among the mounted ones or was passed over as not
    // ready.
    if (!roots.contains(currentRoot)) volumes.append({currentRoot, QStorageInfo(currentRoot).name()});
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume& a, const Volume& b) { return a.rootPath < b.rootPath; });
    return volumes;
}

// For "/media/disc" the entries are "/" at depth 0, "media" at 1 and "disc" at 2, all open, then
// the subdirectories of disc at depth 3, closed.
QList<DirEntry> DirectoryTree(const QString& path) {
    QList<DirEntry> entries;
    // The path must be absolute and free of ".." here, because the loop below climbs by cutting
    // off one component at a time until it reaches "/".
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QStringList ancestors;
    for (QString p = clean;; p = QFileInfo(p).path()) {
        ancestors.prepend(p);
        if (p == QLatin1String("/") || QFileInfo(p).path() == p) break;
    }
    int depth = 0;
    for (const QString& p : ancestors) entries.append({p, LastComponent(p), depth++, true});
    const QDir dir(clean);
    const QStringList subdirs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : subdirs) entries.append({dir.filePath(name), name, depth, false});
    return entries;
}

bool IsReadableDirectory(const QString& path) {
    const QFileInfo info(path);
    // On a directory, read permission allows listing the names and execute permission allows
    // reaching the files behind them; both are needed.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) return false;
    return QDir(path).exists();
}

QStringList ListMatchingFiles(const QString& dir, const QString& pattern) {
    QStringList filters;
    for (const QString& part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        filters << part.trimmed();
    // Without QDir::CaseSensitive the name filters match regardless of case.
    return QDir(dir).entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// "/" and "a.avi" give "/a.avi", while "/media" and "a.avi" give "/media/a.avi". Trailing blanks
// of dir are ignored for the test but stay in the result.
QString JoinPickedPath(const QString& dir, const QString& fileName) {
    if (WithoutTrailingBlanks(dir).endsWith(QLatin1Char('/'))) return dir + fileName;
    return dir + QLatin1Char('/') + fileName;
}

}  // namespace cl
