/*
 * Reads a window id from the environment and separates three results: not set, a valid id, or an
 * error text. The parser checks each character itself before it converts the digits.
 */
#include "platform/host_window.h"

#include <QtGlobal>

namespace cl {

std::optional<quint32> ParseWindowId(const QByteArray& text) {
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const bool hex = trimmed.startsWith("0x") || trimmed.startsWith("0X");
    // The prefix is cut off first, as its "x" would fail the digit test; "0x" alone leaves nothing
    // and is refused.
    const QByteArray digits = hex ? trimmed.mid(2) : trimmed;
    if (digits.isEmpty()) return std::nullopt;
    for (const char c : digits) {
        const bool digit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return std::nullopt;  // no sign, blank or suffix inside the number
    }
    bool ok = false;
    const qulonglong id = digits.toULongLong(&ok, hex ? 16 : 10);
    // "0x1A" gives 26, while "4294967296" is one too large for 32 bits.
    if (!ok || id == 0 || id > 0xffffffffULL) return std::nullopt;
    return static_cast<quint32>(id);
}

HostWindowSetting HostWindowFromEnvironment() {
    // A variable that is set but blank passes this test and ends as an error.
    if (!qEnvironmentVariableIsSet(kHostWindowVariable)) return {};
    const QByteArray value = qgetenv(kHostWindowVariable);
    if (std::optional<quint32> id = ParseWindowId(value)) return {id, {}};
    return {std::nullopt, QStringLiteral("%1=\"%2\" is no window id (decimal or 0x-hex)")
                              .arg(QLatin1String(kHostWindowVariable), QString::fromLocal8Bit(value))};
}

}  // namespace cl
