/*
 * Builds a LockSettings value from the bytes of two INI files. ReadLockSettings loads them,
 * LockSettingsFrom looks up each key through IniValue, and Cleaned cuts the raw value as a
 * fixed-size buffer would. No step reports an error: an unreadable file counts as empty text, and
 * a missing key takes the fallback given at its lookup. The helpers pass views into the caller's
 * bytes; IniValue copies only the value it returns.
 */
#include "locker/lock_settings.h"

#include <cstdio>
#include <vector>

namespace cl::lock {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// A section header: first non-blank '[' and a ']' after it; the name between, trimmed.
std::optional<std::string_view> SectionName(std::string_view content) {
    const std::string_view text = TrimBlanks(content);
    if (text.empty() || text[0] != '[') return std::nullopt;
    // The text starts with '[', so close is at least 1 and the length below cannot wrap; "[]"
    // gives an empty name.
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return TrimBlanks(text.substr(1, close - 1));
}

// A value as the store's readers take it: cut to bufferSize - 1 bytes, then at its first NUL,
// then without trailing spaces.
std::string Cleaned(std::string value, size_t bufferSize) {
    // bufferSize must be at least 1, or the subtraction wraps. Cutting comes first, so spaces left
    // at the new end are trimmed too.
    if (value.size() > bufferSize - 1) value.resize(bufferSize - 1);
    if (const size_t nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}

std::string ReadFile(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) return bytes;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) bytes.clear();  // as a file that cannot be read: every key at its default
    return bytes;
}

}  // namespace

std::optional<std::string> IniValue(std::string_view file, std::string_view section, std::string_view key) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    bool inSection = false;
    for (size_t start = 0, lineNumber = 0; start < file.size(); ++lineNumber) {
        const size_t newline = file.find('\n', start);
        const size_t end = newline == std::string_view::npos ? file.size() : newline;
        std::string_view content = file.substr(start, end - start);
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        if (lineNumber == 0 && content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
        // Moved on before the checks below, so that each continue goes to the next line.
        start = newline == std::string_view::npos ? file.size() : newline + 1;
        if (const auto name = SectionName(content)) {
            // Set anew at each header, so a later section of the same name is searched as well.
            inSection = SameName(*name, section);
            continue;
        }
        if (!inSection) continue;
        const std::string_view text = TrimBlanks(content);
        // A '[' line that gets here has no ']': it is skipped and the current section goes on.
        if (text.empty() || text[0] == ';' || text[0] == '[') continue;
        const size_t equals = content.find('=');
        if (equals == std::string_view::npos) continue;
        // Only the key is trimmed: "PW = a=b" gives the value " a=b", with its leading blank.
        if (SameName(TrimBlanks(content.substr(0, equals)), key)) return std::string(content.substr(equals + 1));
    }
    return std::nullopt;
}

LockSettings LockSettingsFrom(std::string_view clIni, std::string_view winIni) {
    LockSettings settings;
    // A buffer of 2 keeps one byte, so only a value that starts with "1" reads as 1.
    const std::string protect = Cleaned(IniValue(clIni, "PROTECT", "PW").value_or(""), 2);
    settings.protect = protect == "1";
    std::string password = IniValue(clIni, "PASSWORD", "Pword").value_or("");
    // One more than the length, so nothing is cut. It is taken before the move, which may leave
    // the string empty.
    const size_t whole = password.size() + 1;
    settings.storedPassword = Cleaned(std::move(password), whole);
    settings.group = Cleaned(IniValue(clIni, "THEME", "Theme").value_or(""), 9);
    // The compared name has 19 bytes, just what a buffer of 20 keeps, so a longer value that
    // begins with it matches too. Case counts here, and a missing or empty value leaves motionEnds
    // true.
    settings.motionEnds = Cleaned(IniValue(winIni, "MCIAVI", "DefaultVideo").value_or("Window"), 20) !=
                          "240 Line Fullscreen";
    return settings;
}

LockSettings ReadLockSettings(const std::string& moduleDir) {
    return LockSettingsFrom(ReadFile(moduleDir + "/cl.ini"), ReadFile(moduleDir + "/win.ini"));
}

}  // namespace cl::lock
