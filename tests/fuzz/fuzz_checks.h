#pragma once
// The properties the fuzz targets check, kept free of libFuzzer so that the normal (g++)
// test suite replays the committed corpus through the very same checks.
//
// Each check takes one input as the fuzzer gives it and returns an empty text when every
// property held, otherwise a description of the first one that failed.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <string>

namespace cl::fuzz {

// A scratch module directory kept for the whole process (one per fuzz target).
class Workspace {
public:
    Workspace();
    QString FilePath(const QString& name) const;
    void Write(const QString& name, const QByteArray& bytes) const;
    QByteArray Read(const QString& name) const;
    void Remove(const QString& name) const;
    const QString& Path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
};

// The INI layer. Input: [bufferSize+8][section length][key length][value length] section key
// value, then the file's contents. Reads with the raw names never overrun the buffer; a write
// with cleaned names reads back its value and keeps every other line of the file.
std::string CheckIniInput(const Workspace& ws, const QByteArray& input);

// The loaders. The input is used whole as a playlist file and as "clthemes.dat": every whole
// record is loaded as it is, and load-save-load keeps every whole record.
std::string CheckPlaylistInput(const Workspace& ws, const QByteArray& input);

// The verifier parser. Input: [mode] then a stored value (mode odd: the bytes overwrite a
// known good verifier from an offset given by the next byte). A malformed verifier never
// matches, a clear password matches exactly its upper-case twin, the good verifier matches
// its password.
std::string CheckVerifierInput(const QByteArray& input);

// The locker's line reader and parsers. Input: [chunk size] then the bytes a child writes,
// fed in chunks of that size. No line passed on is longer than the limit or holds a newline;
// whatever a parser accepts formats to a line that parses back to the same message.
std::string CheckLockLinesInput(const QByteArray& input);

}  // namespace cl::fuzz
