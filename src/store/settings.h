#pragma once
// The saver's settings: "cl.ini" and the WIN.INI stand-in "win.ini", both in the module
// directory. Every read goes to the file; nothing is cached. No operation reports failure
// to the user: a read falls back on its default, a failed write keeps the old value.

#include <QByteArray>
#include <QString>

namespace cl {

// What the monitors show besides the primary one: cl.ini "MONITORS"/"MONITORS".
enum class MonitorsSetting {
    PrimaryOnly = 0,    // the clips on the primary monitor, the others black
    EachOwnClips = 1,   // every monitor plays the current group on its own
    SameClipOnAll = 2,  // every monitor shows the same clip at the same moment
};

class Settings {
public:
    explicit Settings(QString moduleDir);

    const QString& ModuleDir() const { return moduleDir_; }
    QString SettingsFilePath() const;  // <module dir>/cl.ini
    QString WinIniPath() const;        // <module dir>/win.ini

    // WIN.INI profile operations (section "MCIAVI" holds the display settings).
    QByteArray GetProfileString(const QByteArray& section, const QByteArray& key,
                                const QByteArray& defaultText, int bufferSize) const;
    bool WriteProfileString(const QByteArray& section, const QByteArray& key,
                            const QByteArray& value) const;

    int ReadAudioSetting() const;            // "AUDIO STATUS"/"AUDIO", default "1"
    int ReadRandomSetting() const;           // "RANDOMIZE"/"RANDM", default "1"
    int ReadProtectSetting() const;          // "PROTECT"/"PW", default empty
    QByteArray ReadPasswordSetting() const;  // "PASSWORD"/"Pword": empty, verifier or old clear form
    QString ReadThemeSetting() const;        // "THEME"/"Theme": at most 8 characters
    QString ReadDefaultVideo() const;        // win.ini "MCIAVI"/"DefaultVideo", default "Window"
    // "MONITORS"/"MONITORS": the whole value, white space around it removed, must be exactly
    // "0", "1" or "2"; anything else (missing, empty, other numbers, letters) is PrimaryOnly.
    MonitorsSetting ReadMonitorsSetting() const;

    // Returns whether the write reached the file (callers may ignore it).
    bool WriteSetting(const QByteArray& section, const QByteArray& key,
                      const QByteArray& value) const;
    bool WriteDriverSetting(const QByteArray& key, const QByteArray& value) const;
    // Writes the setting as its digit. Callers write it only when it changes, so that a file
    // whose user never chose it keeps no "MONITORS" section.
    bool WriteMonitorsSetting(MonitorsSetting value) const;

private:
    QString moduleDir_;
};

// The numeric value of a text as a decimal number parser takes it: leading blanks skipped,
// optional sign and digits, stop at the first other character, no digits gives 0.
int ParseLeadingNumber(const QByteArray& text);

}  // namespace cl
