#pragma once
// A slow device for tests: a directory (a FUSE mount served by a child process) holding one
// read-only regular file whose reads the test lets through by the byte, or makes fail as a
// pulled USB stick does. Needs /dev/fuse and the right to mount (root, or fusermount3);
// Mounted() tells. Each call returns once the server has applied it.

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

namespace cl::test {

class GatedFuseFile {
public:
    // name: the file's name in Directory(); size: its length. Its bytes are Pattern(offset).
    GatedFuseFile(const QString& name, qint64 size);
    ~GatedFuseFile();  // lets every read through, unmounts and waits for the server
    GatedFuseFile(const GatedFuseFile&) = delete;
    GatedFuseFile& operator=(const GatedFuseFile&) = delete;

    bool Mounted() const;
    QString Error() const;  // why it is not mounted
    QString Directory() const { return directory_.path(); }
    QString Path() const { return directory_.filePath(name_); }

    // Reads that end at or before bytes are answered; later ones wait until allowed.
    void Allow(qint64 bytes);
    void AllowAll();
    // Reads from offset on fail with error (errno); waiting ones are answered the same way.
    void FailReadsFrom(qint64 offset, int error);

    // The file's bytes (the server computes the same).
    static char Pattern(qint64 offset) { return static_cast<char>((offset * 131 + 7) % 251); }

    struct State;

private:
    QString name_;
    QTemporaryDir directory_;
    std::unique_ptr<State> state_;
};

}  // namespace cl::test
