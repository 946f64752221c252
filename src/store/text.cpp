/*
 * Trims and upper-cases text by fixed ASCII rules, whatever the locale. Each rule is written once
 * as a template and offered for QString and QByteArray; the arguments are taken by value, so the
 * caller's text stays unchanged.
 */
#include "store/text.h"

namespace cl {
namespace {

template <typename Text>
Text TrimTrailingBlanks(Text text) {
    // Only the space counts: "ab \t" keeps its end. A text of blanks alone becomes empty.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    text.truncate(end);
    return text;
}

template <typename Char>
Char UpperAscii(Char c) {
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

}  // namespace

QString WithoutTrailingBlanks(QString text) { return TrimTrailingBlanks(std::move(text)); }
QByteArray WithoutTrailingBlanks(QByteArray bytes) { return TrimTrailingBlanks(std::move(bytes)); }

QString UpperAsciiLetters(QString text) {
    for (QChar& c : text) c = QChar(UpperAscii(c.unicode()));
    return text;
}

QByteArray UpperAsciiLetters(QByteArray bytes) {
    for (char& c : bytes) c = UpperAscii(c);
    return bytes;
}

bool IsAsciiLetterOrDigit(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace cl
