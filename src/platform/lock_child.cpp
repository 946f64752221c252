#include "platform/lock_child.h"

#include <QList>
#include <cerrno>
#include <unistd.h>

namespace cl {
namespace {

std::optional<quint32> Number(const QByteArray& text, int base = 10) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, base);
    if (!ok || value > 0xffffffffULL) return std::nullopt;
    return static_cast<quint32>(value);
}

std::optional<int> Coordinate(const QByteArray& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

int DescriptorFrom(const char* name) {
    const std::optional<quint32> fd = Number(qgetenv(name));
    return fd && *fd <= 65535 ? static_cast<int>(*fd) : -1;
}

}  // namespace

LockChild LockChildFromEnvironment() {
    const QByteArray role = qgetenv("CINELUME_ROLE");
    LockChild child;
    const QByteArray window = qgetenv("CINELUME_WINDOW");
    if (window.startsWith("0x")) child.stage = Number(window.mid(2), 16).value_or(0);
    child.reportFd = DescriptorFrom("CINELUME_REPORT_FD");
    child.inputFd = DescriptorFrom("CINELUME_INPUT_FD");
    child.message = qgetenv("CINELUME_MESSAGE");
    if (role == "video" && child.stage != 0 && child.reportFd >= 0) child.role = LockRole::Video;
    if (role == "prompt" && child.stage != 0 && child.reportFd >= 0 && child.inputFd >= 0) child.role = LockRole::Prompt;
    if (role == "message") child.role = LockRole::Message;
    return child;
}

QByteArray HeldPayload(const QString& title, const QString& text) {
    return title.toUtf8().toPercentEncoding() + ' ' + text.toUtf8().toPercentEncoding();
}

std::optional<std::pair<QString, QString>> ParseHeldPayload(const QByteArray& payload) {
    const QList<QByteArray> parts = payload.split(' ');
    if (parts.size() != 2) return std::nullopt;
    return std::pair{QString::fromUtf8(QByteArray::fromPercentEncoding(parts[0])),
                     QString::fromUtf8(QByteArray::fromPercentEncoding(parts[1]))};
}

bool ReportToLocker(int fd, const QByteArray& line) {
    const QByteArray bytes = line + '\n';
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    return true;
}

std::optional<ForwardedInput> ParseForwardedInput(const QByteArray& line) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    ForwardedInput input;
    if (words.size() == 6 && words[0] == "key" && (words[1] == "press" || words[1] == "release")) {
        const auto keycode = Number(words[2]);
        const auto state = Number(words[3]);
        const auto keysym = Number(words[4]);
        if (!keycode || !state || !keysym) return std::nullopt;
        if (words[5] != "-") {
            if (words[5].size() % 2 != 0) return std::nullopt;
            QByteArray bytes = QByteArray::fromHex(words[5]);
            input.text = QString::fromUtf8(bytes);
            bytes.fill('\0');
        }
        input.kind = ForwardedInput::Key;
        input.press = words[1] == "press";
        input.keycode = *keycode;
        input.state = *state;
        input.keysym = *keysym;
        return input;
    }
    if (words.size() == 5 && words[0] == "button" && (words[1] == "press" || words[1] == "release")) {
        const auto button = Number(words[2]);
        const auto x = Coordinate(words[3]);
        const auto y = Coordinate(words[4]);
        if (!button || !x || !y) return std::nullopt;
        input.kind = ForwardedInput::Button;
        input.press = words[1] == "press";
        input.button = static_cast<int>(*button);
        input.position = QPoint(*x, *y);
        return input;
    }
    if (words.size() == 3 && words[0] == "motion") {
        const auto x = Coordinate(words[1]);
        const auto y = Coordinate(words[2]);
        if (!x || !y) return std::nullopt;
        input.kind = ForwardedInput::Motion;
        input.position = QPoint(*x, *y);
        return input;
    }
    return std::nullopt;
}

}  // namespace cl
