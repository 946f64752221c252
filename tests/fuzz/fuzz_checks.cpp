/*
 * Feeds arbitrary bytes to the INI, playlist, password and lock protocol code and checks rules
 * that must hold for whatever comes in. Each Check function returns an empty string when the rules
 * hold, else a text on the first one broken; trouble with the workspace itself throws instead. The
 * INI and playlist checks work on files in a Workspace, the other two in memory. Except for
 * playlists, leading input bytes choose lengths or modes and the rest is content. The helpers at
 * the top are a small model of the formats, written apart from the tested code, so that the two
 * can be compared.
 */
#include "fuzz_checks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "locker/protocol.h"
#include "playlists/playlist_files.h"
#include "store/ini_profile.h"
#include "store/password_verifier.h"

namespace cl::fuzz {
namespace {

// Percent encoding keeps binary input on one printable line. The limit counts bytes before
// encoding, so a newline, shown as %0A, counts as one.
std::string Show(const QByteArray& bytes, int limit = 80) {
    QByteArray shown = bytes.left(limit).toPercentEncoding(" []=$;");
    if (bytes.size() > limit) shown += "...";
    return "\"" + shown.toStdString() + "\"";
}

// --- INI -----------------------------------------------------------------------------

// Lines as a reader sees them: split at LF, one trailing CR dropped (a lone CR at the end of
// the file too), no piece after a final LF.
QList<QByteArray> Lines(const QByteArray& file) {
    // "a=1\r\nb=2\n" splits into "a=1\r", "b=2" and an empty piece, and comes out as the two lines
    // "a=1" and "b=2". An empty file gives no lines.
    QList<QByteArray> lines = file.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    return lines;
}

// Changes ASCII letters alone, whatever the locale; bytes from 0x80 up stay as they are.
QByteArray AsciiUpper(QByteArray text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Strips spaces and tabs, no other white space. In a text of blanks the second loop stops at
// begin, and the result is empty.
QByteArray TrimBlanks(const QByteArray& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.mid(begin, end - begin);
}

// The name ends at the first '=', and case and outer blanks do not count: " Key = 1" is a line of
// "KEY". A line without '=' never is.
bool IsKeyLine(const QByteArray& line, const QByteArray& key) {
    const qsizetype eq = line.indexOf('=');
    return eq >= 0 && AsciiUpper(TrimBlanks(line.left(eq))) == AsciiUpper(key);
}

// Whether `before` minus at most one line holding `key` is a subsequence of `after`.
bool KeepsOtherLines(const QList<QByteArray>& before, const QList<QByteArray>& after,
                     const QByteArray& key) {
    const qsizetype n = before.size(), m = after.size();
    // prefix[i]: where in `after` the greedy match of before[0..i) ends (m + 1: no match).
    std::vector<qsizetype> prefix(n + 1, m + 1);
    prefix[0] = 0;
    for (qsizetype i = 0, j = 0; i < n; ++i) {
        while (j < m && after[j] != before[i]) ++j;
        // The entries not reached keep m + 1, which the tests below read as no match.
        if (j == m) break;
        prefix[i + 1] = ++j;
    }
    // All old lines are still there in order: the write only added lines.
    if (prefix[n] <= m) return true;
    // suffix[i]: the latest start in `after` from which before[i..n) still matches (-1: none).
    std::vector<qsizetype> suffix(n + 1, -1);
    suffix[n] = m;
    for (qsizetype i = n - 1, j = m - 1; i >= 0; --i) {
        while (j >= 0 && after[j] != before[i]) --j;
        if (j < 0) break;
        suffix[i] = j--;
    }
    // A dropped line is forgiven only if it held the written key; the lines before it must end in
    // `after` no later than the lines behind it begin.
    for (qsizetype skip = 0; skip < n; ++skip)
        if (prefix[skip] <= m && suffix[skip + 1] >= 0 && prefix[skip] <= suffix[skip + 1] &&
            IsKeyLine(before[skip], key))
            return true;
    return false;
}

// A name a caller could write: letters, digits, blanks and a few marks, trimmed, not empty.
QByteArray CleanName(const QByteArray& raw, const char* fallback) {
    // A byte outside this set is replaced by the entry at its value modulo 66, so different inputs
    // still give different names: '=' (61) becomes '9'. The test of c itself is needed because
    // strchr also finds the closing zero byte.
    static const char kAllowed[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 _.-";
    QByteArray name;
    for (char c : raw)
        name += std::strchr(kAllowed, c) && c ? c : kAllowed[static_cast<unsigned char>(c) % (sizeof kAllowed - 1)];
    // Trimmed after the replacement, which can itself produce blanks: '>' (62) becomes a space.
    name = TrimBlanks(name);
    return name.isEmpty() ? QByteArray(fallback) : name;
}

// A line end would split the value over two lines and a zero byte would end it early, so they
// become 'x'; the length stays the same.
QByteArray CleanValue(QByteArray raw) {
    for (char& c : raw)
        if (c == '\n' || c == '\r' || c == '\0') c = 'x';
    return raw;
}

// --- verifier --------------------------------------------------------------------------

const QByteArray kKnownVerifier =
    "pbkdf2-sha256$10000$000102030405060708090a0b0c0d0e0f$"
    "1ad805d6d793dbec714d1c82a28c8b9d7a2c1f20711f0ad126d82c42de107411";
// Also decides in CheckVerifierInput whether a stored value is treated as a verifier or as a clear
// password.
const QByteArray kPrefix = "pbkdf2-sha256$";

// The empty text needs its own test, since all_of is true for it.
bool IsDigits(const QByteArray& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The length counts hex digits, two to a byte: 32 for the salt's 16 bytes, 64 for the key's 32.
bool IsHex(const QByteArray& text, qsizetype length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// The count stays text, so a number too long for an integer type still compares correctly.
struct LenientVerifier {
    QByteArray iterations;  // digits, leading zeros stripped
    QByteArray salt;        // decoded bytes
    QByteArray key;
};

// The verifier's parts as a lenient parser could still read them (leading zeros in the count
// and upper-case hex tolerated); nothing for a value no sound parser accepts.
std::optional<LenientVerifier> ParseLeniently(const QByteArray& stored) {
    if (!stored.startsWith(kPrefix)) return std::nullopt;
    // Exactly three parts are required, so a missing or an extra '$' makes the value malformed.
    const QList<QByteArray> parts = stored.mid(kPrefix.size()).split('$');
    if (parts.size() != 3 || !IsDigits(parts[0]) || !IsHex(parts[1], 32) || !IsHex(parts[2], 64))
        return std::nullopt;
    // "0010000" becomes "10000". Of "000" one zero is left, and a count of zero is refused below.
    QByteArray count = parts[0];
    while (count.size() > 1 && count.startsWith('0')) count.remove(0, 1);
    if (count == "0") return std::nullopt;
    return LenientVerifier{count, QByteArray::fromHex(parts[1]), QByteArray::fromHex(parts[2])};
}

// Latin-1 text with the letters' case swapped: the same password for the clear-form rule.
QString SwapCase(const QByteArray& bytes) {
    QByteArray swapped = bytes;
    for (char& c : swapped) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return QString::fromLatin1(swapped);
}

}  // namespace

// In memory where there is a tmpfs: the saves sync every file they write.
static QString WorkspaceParent() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

Workspace::Workspace() : dir_(WorkspaceParent() + QStringLiteral("/cl-fuzz-XXXXXX")) {
    if (!dir_.isValid()) throw std::runtime_error("cannot create the fuzz workspace");
    path_ = dir_.path();
}

QString Workspace::FilePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }

// Throws instead of reporting a broken rule: a failure here says nothing about the code being
// checked.
void Workspace::Write(const QString& name, const QByteArray& bytes) const {
    QFile file(FilePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a fuzz input");
}

// A file that cannot be opened reads as empty, so the comparisons below do not tell a missing file
// from an empty one.
QByteArray Workspace::Read(const QString& name) const {
    QFile file(FilePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Workspace::Remove(const QString& name) const { QFile::remove(FilePath(name)); }

// Byte 0 sets the buffer size, bytes 1 to 3 the lengths of section, key and value; those texts
// follow, and what is left is the file. Bytes 20, 17, 3, 70 mean a buffer of 12 and lengths of 1,
// 3 and 6.
std::string CheckIniInput(const Workspace& ws, const QByteArray& input) {
    if (input.size() < 4) return {};
    const auto byte = [&](int i) { return static_cast<unsigned char>(input[i]); };
    // Runs from -8 to 247, so zero and negative sizes are tried too.
    const int bufferSize = byte(0) - 8;
    const int sectionLength = byte(1) % 16, keyLength = byte(2) % 16, valueLength = byte(3) % 64;
    qsizetype at = 4;
    // mid() stops at the end of the input and so does `at`, so a short input gives shorter or
    // empty texts.
    const auto take = [&](int length) {
        const QByteArray part = input.mid(at, length);
        at = std::min(input.size(), at + length);
        return part;
    };
    // The initialisers run from left to right, which fixes the order of the three texts in the
    // input; saved inputs depend on it.
    const QByteArray rawSection = take(sectionLength), rawKey = take(keyLength), rawValue = take(valueLength);
    const QByteArray contents = input.mid(at);
    const QString name = QStringLiteral("fuzz.ini");
    const QString path = ws.FilePath(name);
    ws.Write(name, contents);

    // Reads with whatever names the input holds stay within the buffer.
    const QByteArray read = GetPrivateProfileString(rawSection, rawKey, "default text", bufferSize, path);
    // One byte of the buffer is for the closing zero: size 12 allows 11 bytes, size 0 or less
    // allows none.
    if (read.size() > std::max(0, bufferSize - 1))
        return "read of " + std::to_string(read.size()) + " bytes with buffer size " + std::to_string(bufferSize);
    if (ws.Read(name) != contents) return "a read changed the file";

    // A write of a sound key reads back, and every other line survives.
    const QByteArray section = CleanName(rawSection, "S"), key = CleanName(rawKey, "K");
    const QByteArray value = CleanValue(rawValue);
    // The write may refuse, but then the file must hold what it held before.
    if (!WritePrivateProfileString(section, key, value, path))
        return ws.Read(name) == contents ? std::string() : "a failed write changed the file";
    const QByteArray after = ws.Read(name);
    // The default marks a key that is not found, which an empty default would confuse with an
    // empty value. The large buffer rules out a cut value, as values have at most 63 bytes.
    const QByteArray back = GetPrivateProfileString(section, key, "\x01missing", 1 << 20, path);
    if (back != value)
        return "wrote [" + section.toStdString() + "] " + key.toStdString() + "=" + Show(value) +
               ", read back " + Show(back) + "; file now " + Show(after, 400);
    const QList<QByteArray> before = Lines(contents), now = Lines(after);
    if (!KeepsOtherLines(before, now, key))
        return "a write of [" + section.toStdString() + "] " + key.toStdString() +
               " lost or changed another line; before " + Show(contents, 400) + ", after " + Show(after, 400);
    // A key in a new section needs a header and its own line; the bound leaves room for one line
    // more.
    if (now.size() > before.size() + 3)
        return "a write of one key added " + std::to_string(now.size() - before.size()) + " lines";

    // Writing the same value again changes nothing.
    if (!WritePrivateProfileString(section, key, value, path) || ws.Read(name) != after)
        return "rewriting the same value changed the file: " + Show(ws.Read(name), 400);
    return {};
}

std::string CheckPlaylistInput(const Workspace& ws, const QByteArray& input) {
    PlaylistFiles files(ws.Path());
    ws.Write(QStringLiteral("fuzz.dat"), input);
    // An incomplete record at the end is not counted, and neither is a record beyond kMaxRecords.
    const qsizetype records = std::min<qsizetype>(input.size() / kPlaylistRecordLength, kMaxRecords);
    const QList<QByteArray> loaded = files.ReadPlaylist(QStringLiteral("fuzz.dat")).records;
    if (loaded.size() != records)
        return "loaded " + std::to_string(loaded.size()) + " records from " + std::to_string(input.size()) + " bytes";
    for (qsizetype i = 0; i < records; ++i)
        if (loaded[i] != input.mid(i * kPlaylistRecordLength, kPlaylistRecordLength))
            return "record " + std::to_string(i + 1) + " loaded as " + Show(loaded[i]);
    // A leading slash must still mean the file in the module directory, not one at the root of the
    // file system.
    if (files.ReadPlaylist(QStringLiteral("/fuzz.dat")).records != loaded)
        return "\"/fuzz.dat\" and \"fuzz.dat\" load differently";

    if (!files.SavePlaylistFile(QStringLiteral("copy.dat"), loaded)) return "saving a loaded playlist failed";
    const QByteArray saved = ws.Read(QStringLiteral("copy.dat"));
    // Saving must give back the counted records byte for byte, without the incomplete rest.
    if (saved != input.left(records * kPlaylistRecordLength))
        return "load-save changed the records: " + Show(saved);
    if (files.ReadPlaylist(QStringLiteral("copy.dat")).records != loaded) return "load-save-load changed the playlist";

    // The same bytes as the group list.
    ws.Write(kThemeListFile, input);
    const QStringList names = files.LoadThemeList();
    // Either count is accepted: all whole records, or the limit.
    if (names.size() != input.size() / kThemeRecordLength && names.size() != kMaxRecords)
        return "loaded " + std::to_string(names.size()) + " group names from " + std::to_string(input.size()) + " bytes";
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray record = input.mid(i * kThemeRecordLength, kThemeRecordLength);
        // Only a record that holds a valid group name must load unchanged; a damaged one may load
        // as something else.
        if (IsGroupNameText(QString::fromLatin1(TrimRecord(record))) &&
            names[i] != QString::fromLatin1(TrimRecord(record)))
            return "group record " + std::to_string(i + 1) + " " + Show(record) + " loaded as " +
                   names[i].toStdString();
    }
    if (!files.SaveThemeList(names)) return "saving a loaded group list failed";
    const QByteArray savedNames = ws.Read(kThemeListFile);
    if (savedNames.size() != names.size() * kThemeRecordLength)
        return "a saved group list of " + std::to_string(names.size()) + " names has " +
               std::to_string(savedNames.size()) + " bytes";
    // Damaged names may change in this round, but their number may not, or later groups would move
    // to other positions.
    const QStringList again = files.LoadThemeList();
    if (again.size() != names.size()) return "load-save-load changed the number of groups";
    for (qsizetype i = 0; i < names.size(); ++i)
        if (IsGroupNameText(names[i]) && again[i] != names[i])
            return "load-save-load changed group " + names[i].toStdString() + " into " + again[i].toStdString();
    // Whatever a first round made of a damaged record, a second round keeps it.
    if (!files.SaveThemeList(again) || files.LoadThemeList() != again)
        return "a second load-save-load changed the group list: " + Show(ws.Read(kThemeListFile));
    return {};
}

// The first byte is a mode. An even one takes the rest of the input as the stored value; an odd
// one patches the known verifier with it, since random bytes would hardly ever form one.
std::string CheckVerifierInput(const QByteArray& input) {
    if (input.isEmpty()) return {};
    const unsigned char mode = static_cast<unsigned char>(input[0]);
    QByteArray stored = input.mid(1);
    if (mode % 2 == 1 && !stored.isEmpty()) {
        // Splice the bytes into the known verifier, to explore values close to a good one.
        const qsizetype offset = static_cast<unsigned char>(stored[0]) % (kKnownVerifier.size() + 1);
        // The first byte gave the offset, the others overwrite from there and may run past the
        // end. Bytes 1, 14, '9' change the count 10000 to 90000.
        const QByteArray patch = stored.mid(1);
        stored = kKnownVerifier;
        stored.replace(offset, std::min(patch.size(), stored.size() - offset), patch);
        // Modes with both low bits set also drop what follows the patch, which gives shortened
        // verifiers.
        if (mode & 2) stored.truncate(offset + patch.size());
    }
    const bool claimsVerifier = stored.startsWith(kPrefix);

    if (stored == kKnownVerifier) {
        // Letter case does not count in a password, but a trailing blank does.
        if (!CheckPassword(QStringLiteral("secret"), stored) || !CheckPassword(QStringLiteral("SECRET"), stored))
            return "the known verifier does not match its password";
        if (CheckPassword(QStringLiteral("secret "), stored) || CheckPassword(QString(), stored))
            return "the known verifier matches another password";
        return {};
    }
    if (claimsVerifier) {
        const std::optional<LenientVerifier> parts = ParseLeniently(stored);
        const std::optional<LenientVerifier> known = ParseLeniently(kKnownVerifier);
        // A leading zero in the count or upper-case hex changes the text but not the parts. Such a
        // value may match or be refused, so neither is reported.
        const bool sameAsKnown = parts && parts->iterations == known->iterations &&
                                 parts->salt == known->salt && parts->key == known->key;
        if (!sameAsKnown && CheckPassword(QStringLiteral("secret"), stored))
            return "verifier " + Show(stored, 200) + " matches a password it was not made for";
        if (!parts) {
            // A malformed verifier must not be taken for a clear password, so even its own text,
            // typed in, may not match.
            for (const QString& typed : {QString(), QString::fromLatin1(stored), QString::fromLatin1(input)})
                if (CheckPassword(typed, stored)) return "malformed verifier " + Show(stored, 200) + " matches";
        }
        return {};
    }
    // No verifier: the empty value or a password of the old clear form.
    const QString twin = SwapCase(stored);
    // There may be no Windows-1252 form of the text; the case comparison is then left out.
    const std::optional<QByteArray> twinBytes = ToWindows1252(twin);
    if (stored.isEmpty()) {
        if (!CheckPassword(QString(), stored)) return "an empty stored password refuses an empty entry";
        if (CheckPassword(QStringLiteral("x"), stored)) return "an empty stored password accepts \"x\"";
        return {};
    }
    if (twinBytes) {
        // The expected answer comes from the converted bytes, because the conversion may not give
        // back the stored ones.
        const bool expected = AsciiUpper(*twinBytes) == AsciiUpper(stored);
        if (CheckPassword(twin, stored) != expected)
            return "clear password " + Show(stored) + (expected ? " refuses" : " accepts") + " its case twin";
    }
    if (CheckPassword(twin + QLatin1Char('x'), stored) || CheckPassword(QString(), stored))
        return "clear password " + Show(stored) + " accepts a different text";
    return {};
}

// The first byte sets how many bytes go to the reader at a time, so lines arrive cut at odd
// places: with 3, "abcd\n" comes as "abc" and "d\n".
std::string CheckLockLinesInput(const QByteArray& input) {
    using namespace cl::protocol;
    if (input.isEmpty()) return {};
    // A zero would never move the loop below forward, so it counts as 1.
    const qsizetype chunk = std::max<qsizetype>(1, static_cast<unsigned char>(input[0]));
    const QByteArray bytes = input.mid(1);
    std::string failure;
    const auto fail = [&](const std::string& what, std::string_view line) {
        // Keeps the first failure, as the reader goes on calling `check` for later lines.
        if (failure.empty()) failure = what + ": " + Show(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
    };
    // Each line goes to all the parsers. What one accepts is formatted and parsed again, and the
    // values are compared, not the texts, so a line may be spelled differently from its formatted
    // form.
    const auto check = [&](std::string_view line) {
        if (line.size() > kMaxLine) fail("an overlong line passed", line.substr(0, 80));
        if (line.find('\n') != std::string_view::npos) fail("a line holds a newline", line);
        // These formatters close the line with one end character, while the parsers get lines
        // without it.
        const auto withoutEnd = [](const std::string& formatted) { return formatted.substr(0, formatted.size() - 1); };
        if (const auto report = ParsePromptReport(line)) {
            const std::string again = report->kind == PromptReport::Ready    ? FormatReady()
                                      : report->kind == PromptReport::Window ? FormatWindow(report->window)
                                                                             : FormatResult(report->result);
            if (ParsePromptReport(withoutEnd(again)) != report) fail("a report does not read back", line);
        }
        if (const auto held = ParseHeld(line)) {
            // The formatter may refuse a value; for one that was just parsed, that is a failure
            // too.
            const auto again = FormatHeld(held->number, held->clip);
            if (!again || ParseHeld(withoutEnd(*again)) != held) fail("a held line does not read back", line);
            if (held->clip.size() > kMaxClipName) fail("a held clip name is too long", line);
        }
        if (const auto message = ParseMessage(line); message && ParseMessage(FormatMessage(*message)) != message)
            fail("a message value does not read back", line);
        if (const auto instruction = ParsePromptInstruction(line)) {
            std::string again;
            if (instruction->kind == PromptInstruction::Input) {
                // FormatInput writes into the caller's buffer and returns the length used, unlike
                // the formatters that return a string.
                char out[kMaxLine];
                again.assign(out, FormatInput(instruction->input, out, sizeof out));
            } else {
                again = instruction->kind == PromptInstruction::Show ? FormatShow() : FormatVerifier(instruction->verifier);
            }
            // The verifier and input fields are compared for all kinds, so a field the kind does
            // not use must also come back the same.
            const auto back = ParsePromptInstruction(withoutEnd(again));
            if (!back || back->kind != instruction->kind || back->verifier != instruction->verifier ||
                !(back->input == instruction->input))
                fail("an instruction does not read back", line);
        }
    };
    LineReader reader;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        const QByteArray part = bytes.mid(at, chunk);
        reader.Feed(part.constData(), static_cast<std::size_t>(part.size()), check);
    }
    return failure;
}

}  // namespace cl::fuzz
