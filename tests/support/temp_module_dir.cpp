/*
 * Fills and reads a temporary directory that is deleted, with all it holds, when its TempModuleDir
 * is destroyed. Names are resolved against that directory by FilePath, which the other methods
 * here go through. A setup step that fails throws std::runtime_error, while reading a file that
 * cannot be opened gives an empty array.
 */
#include "support/temp_module_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>
#include <unistd.h>

namespace cl::test {

TempModuleDir::TempModuleDir() {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary module directory");
}

QString TempModuleDir::FilePath(const QString& name) const { return QDir(dir_.path()).filePath(name); }

void TempModuleDir::WriteBytes(const QString& name, const QByteArray& bytes) const {
    QFile file(FilePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

// A missing file and an empty one give the same result; Exists tells them apart.
QByteArray TempModuleDir::ReadBytes(const QString& name) const {
    QFile file(FilePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

bool TempModuleDir::Exists(const QString& name) const { return QFileInfo::exists(FilePath(name)); }

void TempModuleDir::CopyFixture(const QString& fixture, const QString& name) const {
    const QString target = FilePath(name.isEmpty() ? fixture : name);
    // QFile::copy never overwrites, so a file already under the target name would make it fail.
    QFile::remove(target);
    if (!QFile::copy(QDir(QStringLiteral(CL_TEST_DATA)).filePath(fixture), target))
        throw std::runtime_error("cannot copy fixture");
    // QFile::copy carries the source's permissions over, so a fixture from a read-only source tree
    // would arrive unwritable.
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString TempModuleDir::InstallModule() const {
    // The launcher and, beside it, every program it and the locker start (cinelume-saver,
    // cinelume-lock, ...), as the build tree and the demo keep them.
    const QFileInfo launcher(QStringLiteral(CL_MODULE_BINARY));
    QStringList files = {launcher.filePath()};
    for (const QFileInfo& program : launcher.dir().entryInfoList({QStringLiteral("cinelume-*")}, QDir::Files | QDir::Executable))
        files << program.filePath();
    for (const QString& file : files) {
        const QString target = FilePath(QFileInfo(file).fileName());
        QFile::remove(target);
        // A hard link cannot cross file systems, as when the temporary directory is on a tmpfs;
        // the file is then copied.
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0 &&
            !QFile::copy(file, target))
            throw std::runtime_error("cannot install " + file.toStdString());
    }
    return FilePath(QStringLiteral("cinelume"));
}

}  // namespace cl::test
