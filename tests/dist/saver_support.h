#pragma once
// Cinelume installed into a temporary prefix, with a module directory ready to play, and the
// user who runs it where root would not do.

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/types.h>

namespace cl::test {

// Writes the group "default" of these clips into moduleDir as the current group, in window
// mode; the clips are copied there, so that their paths fit the 60-byte records. Throws when a
// file cannot be written or a path is too long.
void PrepareGroupIn(const QString& moduleDir, const QStringList& clips);

// The user who runs the installed program where root would not do: nobody when the test runs as
// root (root may write everywhere, and XScreenSaver runs no display module as root), else the
// user running the test. Throws when there is no user nobody.
struct TestUser {
    uid_t uid;
    gid_t gid;
    QString name;
};
TestUser UnprivilegedUser();
// Gives path and everything under it to the user (nothing to do when the test is that user).
void GiveTo(const QString& path, const TestUser& user);
// The process, once started, runs as the user.
void RunAs(QProcess& process, const TestUser& user);

class InstalledSaver {
public:
    // cmake --install into a fresh prefix. Throws when the install fails.
    InstalledSaver();

    QString Program() const;    // PREFIX/bin/cinelume
    QString ModuleDir() const;  // PREFIX/libexec/cinelume, the program directory
    // An installed file, by its path under the prefix ("share/man/man1/cinelume.1").
    QString InstalledFile(const QString& relative) const;
    // The installed systemd user unit of this name.
    QString UserUnit(const QString& name) const;
    QString FilePath(const QString& name) const;
    QByteArray ReadBytes(const QString& name) const;

    // PrepareGroupIn the module directory.
    void PrepareGroup(const QStringList& clips) const;
    // Lets the user run the program, and makes the module directory (with the group in it) the
    // user's, so that the program keeps its files there.
    void HandTo(const TestUser& user) const;

private:
    QTemporaryDir root_;
};

// cmake --install of the build tree into prefix (staged under destDir when given); returns
// cmake's exit code. The files name the configured prefix (kConfiguredPrefix), not this one.
int InstallBuildTree(const QString& prefix, const QString& destDir = {});

// Where the build was configured to install: its prefix, the launcher's path there (what the
// desktop entries and units run), the program directory and the user units' directory, the
// last two relative to a prefix.
inline constexpr char kConfiguredPrefix[] = CL_INSTALL_PREFIX;
inline constexpr char kConfiguredLauncher[] = CL_INSTALL_LAUNCHER;
inline constexpr char kProgramDir[] = CL_PROGRAM_DIR;
inline constexpr char kUserUnitDir[] = CL_USER_UNIT_DIR;
// The programs an install puts in the program directory, blanks between them, in sorted order.
inline constexpr char kInstalledPrograms[] = CL_INSTALLED_PROGRAMS;

}  // namespace cl::test
