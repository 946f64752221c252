#pragma once
// The Windows profile operations over INI files of our own.
//
// Files are bytes: nothing is converted between code pages. Section and key names match
// without regard to ASCII letter case and to surrounding blanks. A value is the text after
// the first '=' up to the end of the line, blanks kept. Writes keep every other line, comment
// and the file's own line ends, and replace the file atomically.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace cl {

// The value of key in section, or defaultText when the file, section or key is missing.
// A present empty value gives an empty text. At most bufferSize - 1 bytes are returned
// (bufferSize below 1 gives an empty text).
QByteArray GetPrivateProfileString(const QByteArray& section, const QByteArray& key,
                                   const QByteArray& defaultText, int bufferSize,
                                   const QString& filePath);

// Creates file, section and key as needed or replaces the key's value. Returns false when
// the file could not be written; the old file is then left whole. With duplicate sections or
// keys the first occurrence (the one a read finds) is changed. Names or a value that hold a
// line end (or a key that holds '=', a section that holds ']') would write other lines than
// the one asked for: such writes are refused (false) and the file is not touched.
bool WritePrivateProfileString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& value, const QString& filePath);

// The same, creating a missing file with newFilePermissions (an existing file keeps its own).
bool WritePrivateProfileString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& value, const QString& filePath,
                               QFileDevice::Permissions newFilePermissions);

}  // namespace cl
