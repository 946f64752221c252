#pragma once
// The two text rules every part of the program shares: the design's records and values are
// filled with blanks, and its comparisons upper-case ASCII letters only.

#include <QByteArray>
#include <QString>

namespace cl {

// The text without the blanks (spaces) at its end.
QString WithoutTrailingBlanks(QString text);
QByteArray WithoutTrailingBlanks(QByteArray bytes);

// a-z upper-cased; every other character (also non-ASCII letters) is kept as it is.
QString UpperAsciiLetters(QString text);
QByteArray UpperAsciiLetters(QByteArray bytes);

// Whether c is an ASCII letter or digit.
bool IsAsciiLetterOrDigit(char16_t c);

}  // namespace cl
