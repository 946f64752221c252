/*
 * Turns what the locker hands its children, as environment variables and lines of text, into Qt
 * values, and writes their report lines back. LockChildFromEnvironment sets a role only when the
 * values it needs have parsed. The child then uses the descriptors found there for its reports and
 * its forwarded input.
 */
#include "platform/lock_child.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace cl {
namespace {

// The view borrows the bytes: a temporary from qgetenv lives only to the end of the full
// expression, and the view must not outlast it.
std::string_view View(const QByteArray& bytes) { return {bytes.constData(), static_cast<size_t>(bytes.size())}; }

int DescriptorFrom(const char* name) { return protocol::ParseDescriptor(View(qgetenv(name))).value_or(-1); }

}  // namespace

LockChild LockChildFromEnvironment() {
    const QByteArray role = qgetenv(protocol::kRoleVariable);
    LockChild child;
    const auto window = protocol::ParseWindowId(View(qgetenv(protocol::kWindowVariable)));
    // A wider id is dropped, not cut: 0x100000001 would become window 1. The stage then stays 0,
    // which rules out the video and prompt roles.
    if (window && *window <= 0xffffffffUL) child.stage = static_cast<quint32>(*window);
    child.reportFd = DescriptorFrom(protocol::kReportFdVariable);
    child.inputFd = DescriptorFrom(protocol::kInputFdVariable);
    child.message = protocol::ParseMessage(View(qgetenv(protocol::kMessageVariable)));
    if (role == protocol::kRoleVideo && child.stage != 0 && child.reportFd >= 0) child.role = LockRole::Video;
    if (role == protocol::kRolePrompt && child.stage != 0 && child.reportFd >= 0 && child.inputFd >= 0)
        child.role = LockRole::Prompt;
    if (role == protocol::kRoleMessage) child.role = LockRole::Message;
    return child;
}

bool ReportToLocker(int fd, const std::string& line) {
    size_t written = 0;
    while (written < line.size()) {
        // A write may take part of the line: after 5 of 12 bytes, the next one starts at byte 5
        // with 7 left.
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

std::optional<ForwardedInput> ParseForwardedInput(const QByteArray& line) {
    std::optional<protocol::PromptInstruction> parsed = protocol::ParsePromptInstruction(View(line));
    if (!parsed || parsed->kind != protocol::PromptInstruction::Input) return std::nullopt;
    protocol::InputLine& in = parsed->input;
    ForwardedInput input;
    switch (in.kind) {
    case protocol::InputLine::KeyDown:
    case protocol::InputLine::KeyUp:
        input.kind = ForwardedInput::Key;
        input.press = in.kind == protocol::InputLine::KeyDown;
        input.keycode = in.code;
        input.state = in.state;
        input.keysym = static_cast<quint32>(in.keysym);
        input.text = QString::fromUtf8(in.text, static_cast<qsizetype>(in.textLength));
        break;
    case protocol::InputLine::ButtonDown:
    case protocol::InputLine::ButtonUp:
        input.kind = ForwardedInput::Button;
        input.press = in.kind == protocol::InputLine::ButtonDown;
        input.button = static_cast<int>(in.code);
        input.state = in.state;
        input.position = QPoint(in.x, in.y);
        break;
    case protocol::InputLine::Motion:
        input.kind = ForwardedInput::Motion;
        input.position = QPoint(in.x, in.y);
        break;
    }
    // The text may be part of a password, and a plain memset of a dying local could be optimized
    // away. This must stay after fromUtf8, which copies the text out.
    explicit_bzero(&in, sizeof in);
    return input;
}

}  // namespace cl
