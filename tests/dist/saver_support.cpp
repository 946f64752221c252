#include "dist/saver_support.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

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
    if (!root_.isValid()) throw std::runtime_error("no temporary prefix");
    if (InstallBuildTree(root_.path()) != 0) throw std::runtime_error("cmake --install failed");
}

QString InstalledSaver::Program() const { return root_.filePath(QStringLiteral("bin/cinelume")); }

QString InstalledSaver::ModuleDir() const { return root_.filePath(QStringLiteral("lib/cinelume")); }

QString InstalledSaver::FilePath(const QString& name) const { return QDir(ModuleDir()).filePath(name); }

QByteArray InstalledSaver::ReadBytes(const QString& name) const {
    QFile file(FilePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void InstalledSaver::PrepareGroup(const QStringList& clips) const { PrepareGroupIn(ModuleDir(), clips); }

void PrepareGroupIn(const QString& moduleDir, const QStringList& clips) { WriteSaverGroup(moduleDir, clips); }

}  // namespace cl::test
