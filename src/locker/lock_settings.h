#pragma once
// The few settings the locker reads itself, once, before it starts any child: without Qt,
// answering as the store's INI reader (store/ini_profile.h) and Settings do for these keys.
// What a child writes into the files later changes nothing of the lock that read them.

#include <optional>
#include <string>
#include <string_view>

namespace cl::lock {

// The value of key in section of an INI file's bytes, as GetPrivateProfileString finds it:
// names match without regard to ASCII case and surrounding blanks (spaces and tabs), the
// first matching key of all sections of that name counts, a value runs from the first '='
// to its line's end ("\n", "\r\n"; a byte order mark before the first line is skipped).
// Nothing when the section or key is missing.
std::optional<std::string> IniValue(std::string_view file, std::string_view section, std::string_view key);

struct LockSettings {
    bool protect = false;        // "PROTECT"/"PW" reads 1
    std::string storedPassword;  // "PASSWORD"/"Pword": the stored value (verifier or old form)
    bool motionEnds = true;      // win.ini "MCIAVI"/"DefaultVideo" is not "240 Line Fullscreen"
    std::string group;           // "THEME"/"Theme": at most 8 bytes
};

// From the files' bytes (an unreadable or missing file reads as empty).
LockSettings LockSettingsFrom(std::string_view clIni, std::string_view winIni);
// From <moduleDir>/cl.ini and <moduleDir>/win.ini.
LockSettings ReadLockSettings(const std::string& moduleDir);

}  // namespace cl::lock
