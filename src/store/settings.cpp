/*
 * Keeps the program's settings in two ini files of the module directory and turns their raw bytes
 * into numbers, texts and enum values. A read goes through the profile functions with a default
 * and a buffer size, is cut at its first NUL, is mostly trimmed as well, and is then converted.
 * Writes to "cl.ini" go through WriteSetting, which also narrows the file's permissions; writes to
 * "win.ini" go through WriteProfileString. The object holds the directory alone, so the paths are
 * built anew on each call.
 */
#include "store/settings.h"

#include <QDir>
#include <QFile>
#include <climits>
#include <cmath>
#include <utility>

#include "store/ini_profile.h"
#include "store/text.h"

namespace cl {
namespace {

// "Pword" is read whole: the buffer is as large as any value can be.
constexpr int kWholeValue = INT_MAX;

// The readers call this before they trim: in "1 \0x" the blank comes to the end only once the NUL
// and the x are gone.
QByteArray BeforeFirstNul(QByteArray text) {
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    return text;
}

// Texts are bytes in the files; Latin-1 maps each byte to one character and back unchanged.
QString TextOf(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

}  // namespace

Settings::Settings(QString moduleDir) : moduleDir_(std::move(moduleDir)) {}

QString Settings::SettingsFilePath() const { return QDir(moduleDir_).filePath(QStringLiteral("cl.ini")); }

QString Settings::WinIniPath() const { return QDir(moduleDir_).filePath(QStringLiteral("win.ini")); }

QByteArray Settings::GetProfileString(const QByteArray& section, const QByteArray& key,
                                      const QByteArray& defaultText, int bufferSize) const {
    return GetPrivateProfileString(section, key, defaultText, bufferSize, WinIniPath());
}

bool Settings::WriteProfileString(const QByteArray& section, const QByteArray& key,
                                  const QByteArray& value) const {
    return WritePrivateProfileString(section, key, value, WinIniPath());
}

// A buffer of 2 holds one character and the closing NUL, so "12" is read as 1. A missing key gives
// 1 through the default.
int Settings::ReadAudioSetting() const {
    return ParseLeadingNumber(WithoutTrailingBlanks(
        BeforeFirstNul(GetPrivateProfileString("AUDIO STATUS", "AUDIO", "1", 2, SettingsFilePath()))));
}

int Settings::ReadRandomSetting() const {
    return ParseLeadingNumber(WithoutTrailingBlanks(
        BeforeFirstNul(GetPrivateProfileString("RANDOMIZE", "RANDM", "1", 2, SettingsFilePath()))));
}

// With no key the empty default has no digits and parses to 0.
int Settings::ReadProtectSetting() const {
    return ParseLeadingNumber(WithoutTrailingBlanks(
        BeforeFirstNul(GetPrivateProfileString("PROTECT", "PW", "", 2, SettingsFilePath()))));
}

QByteArray Settings::ReadPasswordSetting() const {
    return WithoutTrailingBlanks(
        BeforeFirstNul(GetPrivateProfileString("PASSWORD", "Pword", "", kWholeValue, SettingsFilePath())));
}

QString Settings::ReadThemeSetting() const {
    return TextOf(WithoutTrailingBlanks(
        BeforeFirstNul(GetPrivateProfileString("THEME", "Theme", "", 9, SettingsFilePath()))));
}

// The buffer of 20 holds 19 characters and the NUL, just enough for "240 Line Fullscreen". Unlike
// the theme, blanks at the end are kept.
QString Settings::ReadDefaultVideo() const {
    return TextOf(BeforeFirstNul(GetProfileString("MCIAVI", "DefaultVideo", "Window", 20)));
}

MonitorsSetting Settings::ReadMonitorsSetting() const {
    // Read whole, so that "12" is no 1: a value this version does not know plays as today.
    const QByteArray value =
        BeforeFirstNul(GetPrivateProfileString("MONITORS", "MONITORS", "", kWholeValue, SettingsFilePath()))
            .trimmed();
    // "0" needs no test of its own: it falls through to PrimaryOnly like "01" or an empty value.
    if (value == "1") return MonitorsSetting::EachOwnClips;
    if (value == "2") return MonitorsSetting::SameClipOnAll;
    return MonitorsSetting::PrimaryOnly;
}

bool Settings::WriteSetting(const QByteArray& section, const QByteArray& key, const QByteArray& value) const {
    // "cl.ini" holds the password verifier: readable by its owner only, also when an older
    // file was readable by others.
    constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!WritePrivateProfileString(section, key, value, SettingsFilePath(), kOwnerOnly)) return false;
    QFile file(SettingsFilePath());
    // QFile reports the current user's access as the User bits besides the Owner bits, so both are
    // masked out; otherwise a file already at 0600 would count as too open. A file at 0640 still
    // has the group bit left and is set back.
    if ((file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        file.setPermissions(kOwnerOnly);
    return true;
}

bool Settings::WriteDriverSetting(const QByteArray& key, const QByteArray& value) const {
    return WriteProfileString("MCIAVI", key, value);
}

bool Settings::WriteMonitorsSetting(MonitorsSetting value) const {
    // The enumerators' numbers are the file format: SameClipOnAll is written as "2", which
    // ReadMonitorsSetting compares with. Renumbering them would change the meaning of existing
    // files.
    return WriteSetting("MONITORS", "MONITORS", QByteArray::number(static_cast<int>(value)));
}

// For example " -12.5x" skips the blank, notes the sign, collects 12.5, stops at the x and rounds
// to -12.
int ParseLeadingNumber(const QByteArray& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Summed as a double, so that a long row of digits cannot overflow an int before the range
    // check below.
    double value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    if (negative) value = -value;
    // Rounded half to even, as the integer conversion of a parsed number does; kept in range.
    value = std::nearbyint(value);
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace cl
