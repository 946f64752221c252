#pragma once
// Cinelume installed into a temporary prefix, with a module directory ready to play.

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

namespace cl::test {

// Writes the group "default" of these clips into moduleDir as the current group, in window
// mode; the clips are copied there, so that their paths fit the 60-byte records. Throws when a
// file cannot be written or a path is too long.
void PrepareGroupIn(const QString& moduleDir, const QStringList& clips);

class InstalledSaver {
public:
    // cmake --install into a fresh prefix. Throws when the install fails.
    InstalledSaver();

    QString Program() const;    // PREFIX/bin/cinelume, the symlink
    QString ModuleDir() const;  // PREFIX/lib/cinelume
    QString FilePath(const QString& name) const;
    QByteArray ReadBytes(const QString& name) const;

    // PrepareGroupIn the module directory.
    void PrepareGroup(const QStringList& clips) const;

private:
    QTemporaryDir root_;
};

// cmake --install of the build tree into prefix (staged under destDir when given); returns
// cmake's exit code.
int InstallBuildTree(const QString& prefix, const QString& destDir = {});

}  // namespace cl::test
