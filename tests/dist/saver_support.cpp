/*
 * Installs the build tree into a temporary prefix and hands out paths, file contents and a clip
 * group from it. The constructor runs the install, so the other methods can count on the programs
 * being there. A test running as root picks a user with UnprivilegedUser, gives that user the
 * files with HandTo once the group is written, and calls RunAs before it starts the process. For a
 * test that is not root, GiveTo does nothing and RunAs leaves the process unchanged for that same
 * user.
 */
#include "dist/saver_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child_process.h"

namespace cl::test {

int InstallBuildTree(const QString& prefix, const QString& destDir) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!destDir.isEmpty()) environment.insert(QStringLiteral("DESTDIR"), destDir);
    return RunTool(QStringLiteral(CL_CMAKE_COMMAND),
                   {QStringLiteral("--install"), QStringLiteral(CL_BUILD_DIR), QStringLiteral("--prefix"), prefix},
                   environment, 60000)
        .exitCode;
}

// A short prefix keeps the clip paths inside their 60-byte records.
InstalledSaver::InstalledSaver() : root_(QDir::tempPath() + QStringLiteral("/cl-XXXXXX")) {
    // If either check throws, root_ is already built, so its destructor still removes the
    // directory.
    if (!root_.isValid()) throw std::runtime_error("no temporary prefix");
    if (InstallBuildTree(root_.path()) != 0) throw std::runtime_error("cmake --install failed");
}

QString InstalledSaver::Program() const { return root_.filePath(QStringLiteral("bin/cinelume")); }

QString InstalledSaver::ModuleDir() const { return root_.filePath(QLatin1String(kProgramDir)); }

QString InstalledSaver::InstalledFile(const QString& relative) const { return root_.filePath(relative); }

QString InstalledSaver::UserUnit(const QString& name) const {
    return root_.filePath(QLatin1String(kUserUnitDir) + QLatin1Char('/') + name);
}

QString InstalledSaver::FilePath(const QString& name) const { return QDir(ModuleDir()).filePath(name); }

QByteArray InstalledSaver::ReadBytes(const QString& name) const {
    QFile file(FilePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void InstalledSaver::PrepareGroup(const QStringList& clips) const { PrepareGroupIn(ModuleDir(), clips); }

void PrepareGroupIn(const QString& moduleDir, const QStringList& clips) { WriteSaverGroup(moduleDir, clips); }

// The prefix itself only has to be passable; ownership changes for the module directory alone.
void InstalledSaver::HandTo(const TestUser& user) const {
    ::chmod(QFile::encodeName(root_.path()).constData(), 0755);  // QTemporaryDir makes it 0700
    GiveTo(ModuleDir(), user);
}

TestUser UnprivilegedUser() {
    if (::geteuid() != 0) {
        const passwd* self = ::getpwuid(::geteuid());
        return {::geteuid(), ::getegid(), self ? QString::fromLocal8Bit(self->pw_name) : QString()};
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) throw std::runtime_error("no user nobody");
    return {nobody->pw_uid, nobody->pw_gid, QStringLiteral("nobody")};
}

void GiveTo(const QString& path, const TestUser& user) {
    if (::geteuid() != 0) return;
    ::chown(QFile::encodeName(path).constData(), user.uid, user.gid);
    // lchown changes a symbolic link itself, so links in the tree do not pass the ownership on to
    // files outside it.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) ::lchown(QFile::encodeName(it.next()).constData(), user.uid, user.gid);
}

void RunAs(QProcess& process, const TestUser& user) {
    if (::geteuid() == user.uid) return;
    // Runs in the child before exec, later than this call, hence the copy of user. The groups go
    // first: after setuid the child may no longer change them.
    process.setChildProcessModifier([user] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(126);
    });
}

}  // namespace cl::test
