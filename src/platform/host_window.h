#pragma once
// A window of another program to play in: XScreenSaver and xsecurelock give their display
// hacks and saver modules the window id in the environment variable XSCREENSAVER_WINDOW.

#include <QByteArray>
#include <QString>
#include <optional>

namespace cl {

inline constexpr char kHostWindowVariable[] = "XSCREENSAVER_WINDOW";

// A window id written as decimal or 0x-hex digits (surrounding blanks allowed); nothing for
// any other text, an id of 0 or one beyond 32 bits.
std::optional<quint32> ParseWindowId(const QByteArray& text);

// The host window named by the environment, or nothing when the variable is not set. An
// error text when it is set but names no window id.
struct HostWindowSetting {
    std::optional<quint32> window;
    QString error;
};
HostWindowSetting HostWindowFromEnvironment();

}  // namespace cl
