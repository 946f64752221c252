#pragma once
// A small tmpfs of a test's own, where the test may mount one (root): a disk that fills up or
// a read-only volume on demand. Unmounted at the end.

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/mount.h>

namespace cl::test {

class ScratchTmpfs {
public:
    // options: tmpfs options ("size=64k").
    explicit ScratchTmpfs(const char* options) {
        mounted_ = dir_.isValid() &&
                   ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options) == 0;
    }
    ~ScratchTmpfs() {
        if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    ScratchTmpfs(const ScratchTmpfs&) = delete;
    ScratchTmpfs& operator=(const ScratchTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    // Turns the volume read-only, with the files it holds; returns whether it could.
    bool MakeReadOnly() const {
        return ::mount(nullptr, QFile::encodeName(dir_.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

}  // namespace cl::test
