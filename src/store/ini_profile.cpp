#include "store/ini_profile.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

#include "store/atomic_file.h"

namespace cl {
namespace {

// One line of the file: [start, contentEnd) is its text, [contentEnd, end) its line end
// ("\n", "\r\n", or nothing / a lone "\r" on the last line).
struct Line {
    qsizetype start = 0;
    qsizetype contentEnd = 0;
    qsizetype end = 0;
};

QList<Line> SplitLines(const QByteArray& bytes) {
    QList<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        Line line;
        line.start = start;
        line.end = newline < 0 ? bytes.size() : newline + 1;
        line.contentEnd = newline < 0 ? bytes.size() : newline;
        if (line.contentEnd > start && bytes[line.contentEnd - 1] == '\r') --line.contentEnd;
        lines.append(line);
        start = line.end;
    }
    // A byte order mark that an editor put in front of the first line is not part of its text.
    if (bytes.startsWith("\xEF\xBB\xBF") && !lines.isEmpty()) lines[0].start = qMin<qsizetype>(3, lines[0].contentEnd);
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

QByteArrayView TrimBlanks(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.sliced(begin, end - begin);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// A section header: first non-blank '[' and a ']' after it; the name between, blanks trimmed.
std::optional<QByteArrayView> SectionName(QByteArrayView content) {
    const QByteArrayView text = TrimBlanks(content);
    if (text.isEmpty() || text[0] != '[') return std::nullopt;
    const qsizetype close = text.indexOf(']');
    if (close < 0) return std::nullopt;
    return TrimBlanks(text.sliced(1, close - 1));
}

// The offset of the '=' of a key line within content, or -1 for a line that holds no key
// (comment, header, text without '=').
qsizetype KeyEquals(QByteArrayView content) {
    const QByteArrayView text = TrimBlanks(content);
    if (text.isEmpty() || text[0] == ';' || text[0] == '[') return -1;
    return content.indexOf('=');
}

struct Lookup {
    int firstSectionLine = -1;   // header of the first matching section
    int lastSectionContent = -1;  // last non-blank line of that section (a new key goes after it)
    int keyLine = -1;             // first matching key among all matching sections
    qsizetype keyEquals = -1;     // offset of its '=' within the line's content
};

Lookup Find(const QByteArray& bytes, const QList<Line>& lines, QByteArrayView section, QByteArrayView key) {
    Lookup found;
    bool inMatchingSection = false;
    bool inFirstSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArrayView content(bytes.constData() + lines[i].start, lines[i].contentEnd - lines[i].start);
        if (const auto name = SectionName(content)) {
            inMatchingSection = SameName(*name, section);
            inFirstSection = inMatchingSection && found.firstSectionLine < 0;
            if (inFirstSection) {
                found.firstSectionLine = i;
                found.lastSectionContent = i;
            }
            continue;
        }
        if (inFirstSection && !TrimBlanks(content).isEmpty()) found.lastSectionContent = i;
        if (!inMatchingSection) continue;
        const qsizetype equals = KeyEquals(content);
        if (equals >= 0 && SameName(TrimBlanks(content.first(equals)), key)) {
            found.keyLine = i;
            found.keyEquals = equals;
            return found;
        }
    }
    return found;
}

std::optional<QByteArray> ReadWholeFile(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

QByteArray LineEndOf(const QByteArray& bytes) {
    const qsizetype newline = bytes.indexOf('\n');
    return newline > 0 && bytes[newline - 1] == '\r' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// Ends an unterminated last line. A lone CR there is the first half of its line end (a file
// cut between CR and LF): adding a whole line end would make the CR part of the line's value.
void EndLastLine(QByteArray& bytes, const QByteArray& eol) {
    if (bytes.isEmpty() || bytes.endsWith('\n')) return;
    bytes += bytes.endsWith('\r') ? QByteArrayLiteral("\n") : eol;
}

bool HoldsLineEnd(QByteArrayView text) { return text.contains('\n') || text.contains('\r'); }

bool IsWritableName(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    if (HoldsLineEnd(section) || section.contains(']')) return false;
    if (HoldsLineEnd(key) || key.contains('=')) return false;
    const QByteArrayView trimmedKey = TrimBlanks(key);
    if (trimmedKey.isEmpty() || trimmedKey[0] == ';' || trimmedKey[0] == '[') return false;
    return !HoldsLineEnd(value);
}

}  // namespace

QByteArray GetPrivateProfileString(const QByteArray& section, const QByteArray& key,
                                   const QByteArray& defaultText, int bufferSize,
                                   const QString& filePath) {
    if (bufferSize < 1) return {};
    QByteArray result = defaultText;
    if (const auto bytes = ReadWholeFile(filePath)) {
        const QList<Line> lines = SplitLines(*bytes);
        const Lookup found = Find(*bytes, lines, TrimBlanks(section), TrimBlanks(key));
        if (found.keyLine >= 0) {
            const Line& line = lines[found.keyLine];
            const qsizetype valueStart = line.start + found.keyEquals + 1;
            result = bytes->mid(valueStart, line.contentEnd - valueStart);
        }
    }
    if (result.size() > bufferSize - 1) result.truncate(bufferSize - 1);
    return result;
}

bool WritePrivateProfileString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& value, const QString& filePath) {
    return WritePrivateProfileString(section, key, value, filePath,
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

bool WritePrivateProfileString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& value, const QString& filePath,
                               QFileDevice::Permissions newFilePermissions) {
    if (!IsWritableName(section, key, value)) return false;
    const QByteArrayView sectionName = TrimBlanks(section);
    const QByteArrayView keyName = TrimBlanks(key);

    QByteArray bytes;
    if (QFileInfo::exists(filePath)) {
        // A file we cannot read must not be replaced by one that lacks its other lines.
        const auto existing = ReadWholeFile(filePath);
        if (!existing) return false;
        bytes = *existing;
    }
    const QList<Line> lines = SplitLines(bytes);
    const Lookup found = Find(bytes, lines, sectionName, keyName);
    const QByteArray eol = LineEndOf(bytes);
    const QByteArray keyLine = keyName.toByteArray() + '=' + value;

    QByteArray updated;
    if (found.keyLine >= 0) {
        const Line& line = lines[found.keyLine];
        const qsizetype valueStart = line.start + found.keyEquals + 1;
        updated = bytes.left(valueStart) + value + bytes.mid(line.contentEnd);
    } else if (found.firstSectionLine >= 0) {
        const Line& after = lines[found.lastSectionContent];
        updated = bytes.left(after.end);
        EndLastLine(updated, eol);
        updated += keyLine + eol + bytes.mid(after.end);
    } else {
        updated = bytes;
        EndLastLine(updated, eol);
        updated += '[' + sectionName.toByteArray() + ']' + eol + keyLine + eol;
    }
    if (updated == bytes && QFileInfo::exists(filePath)) return true;
    return WriteFileAtomically(filePath, updated, newFilePermissions);
}

}  // namespace cl
