#pragma once
// A temporary module directory: data files are copied from tests/data into it, and the built
// executable can be linked into it to run the program there.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace cl::test {

class TempModuleDir {
public:
    TempModuleDir();

    QString Path() const { return dir_.path(); }
    QString FilePath(const QString& name) const;

    void WriteBytes(const QString& name, const QByteArray& bytes) const;
    QByteArray ReadBytes(const QString& name) const;
    bool Exists(const QString& name) const;
    // Copies tests/data/<fixture> into the directory under name (fixture's name by default).
    void CopyFixture(const QString& fixture, const QString& name = {}) const;
    // Hard-links (or copies) the built launcher cinelume and the programs beside it into the
    // directory; returns the launcher's path.
    QString InstallModule() const;

private:
    QTemporaryDir dir_;
};

}  // namespace cl::test
