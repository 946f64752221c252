/*
 * Picks the directory for a run's settings and makes sure it can be used. The executable's
 * directory is tried first, and when it is writable nothing is created or checked elsewhere.
 * Otherwise a path is built from the XDG or home directory, its missing parts are created, and the
 * result is examined before it is returned. Failures travel up as text, which
 * ModuleDirectoryOfThisRun prints.
 */
#include "platform/module_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cl {
namespace {

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// HOME, or the password database's entry when HOME is not set.
QString HomeDirectory() {
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) return home;
    // The entry may be missing; the empty string returned then counts as no home directory in
    // ChooseModuleDirectory.
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
}

// Creates each missing directory on the way to path with mode 0700 whatever the umask, as the
// XDG base directory rules ask; directories already there are left as they are.
QString MakeMissingDirectories(const QString& path) {
    // The path must be absolute, since the prefix is rebuilt from the root: /home/a/.config tries
    // /home, /home/a, then /home/a/.config.
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix;
    for (const QString& part : parts) {
        prefix += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(prefix);
        // The umask can take bits from mkdir's mode: 0300 would leave 0400, and nothing could be
        // created inside. The chmod restores 0700, on new directories only.
        if (::mkdir(name.constData(), 0700) == 0) {
            ::chmod(name.constData(), 0700);
        } else if (errno != EEXIST) {
            return QStringLiteral("cannot create %1 for the settings: %2").arg(prefix, ErrorText(errno));
        }
    }
    return {};
}

// Why the directory at path cannot hold this user's files, or nothing when it can.
QString RefusalOf(const QString& path) {
    struct stat status {};
    // lstat looks at the link itself; stat would follow it, and the link test below could never
    // succeed.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("cannot use the settings directory %1: %2").arg(path, ErrorText(errno));
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("the settings directory %1 is a symbolic link, which Cinelume does not follow; "
                              "remove the link or set XDG_CONFIG_HOME to another directory")
            .arg(path);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("the settings directory %1 is there but is no directory").arg(path);
    if (status.st_uid != ::geteuid())
        return QStringLiteral("the settings directory %1 belongs to another user").arg(path);
    return {};
}

}  // namespace

bool UserCanWrite(const QString& directory) {
    const QString real = QFileInfo(directory).canonicalFilePath();
    if (real.isEmpty()) return false;
    // Creating a file in a directory takes both write and search permission.
    return ::access(QFile::encodeName(real).constData(), W_OK | X_OK) == 0;
}

ModuleDirectoryChoice ChooseModuleDirectory(const ModuleDirectoryPlaces& places,
                                            const std::function<bool(const QString&)>& canWrite) {
    if (canWrite(places.executableDir)) return {places.executableDir, {}};

    QString base = places.xdgConfigHome;
    // Empty counts as relative here: with "cfg" or nothing set and home /home/a, the result is
    // /home/a/.config/cinelume.
    if (!QDir::isAbsolutePath(base)) {
        if (!QDir::isAbsolutePath(places.home))
            return {{}, QStringLiteral("the program's directory %1 is not writable and there is no home directory "
                                       "to keep the settings in")
                            .arg(places.executableDir)};
        base = QDir(places.home).filePath(QStringLiteral(".config"));
    }
    const QString path = QDir::cleanPath(base + QStringLiteral("/cinelume"));
    QString problem = MakeMissingDirectories(path);
    // EEXIST passes the creation step even for a link or an ordinary file, so the final path is
    // examined whether or not it is new.
    if (problem.isEmpty()) problem = RefusalOf(path);
    if (!problem.isEmpty()) return {{}, problem};
    return {path, {}};
}

std::optional<QString> ModuleDirectoryOfThisRun(const QString& executableDir) {
    const ModuleDirectoryChoice choice =
        ChooseModuleDirectory({executableDir, qEnvironmentVariable("XDG_CONFIG_HOME"), HomeDirectory()});
    if (choice.path.isEmpty()) {
        std::fprintf(stderr, "cinelume: %s\n", choice.problem.toLocal8Bit().constData());
        return std::nullopt;
    }
    return choice.path;
}

}  // namespace cl
