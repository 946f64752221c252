#include "locker/protocol.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace cl::protocol {
namespace {

// The whole text as a decimal or hex number, nothing around it.
template <typename T>
std::optional<T> Number(std::string_view text, int base = 10) {
    T value{};
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The line cut at single spaces; an empty word (two spaces, a space at an end) is kept as
// one, so that the word counts below refuse it.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        const std::size_t space = line.find(' ', start);
        words.push_back(line.substr(start, space == std::string_view::npos ? space : space - start));
        if (space == std::string_view::npos) return words;
        start = space + 1;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Press(std::string_view word, bool& press) {
    press = word == "press";
    return press || word == "release";
}

bool FitsClip(std::string_view clip) {
    return clip.size() <= kMaxClipName &&
           std::none_of(clip.begin(), clip.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::optional<int> MessageNumber(std::string_view word) {
    if (word.size() != 2 || word[0] != 'M') return std::nullopt;
    const int n = word[1] - '0';
    if (n < kFirstMessage || n > kLastMessage) return std::nullopt;
    return n;
}

}  // namespace

std::string FormatWindowId(unsigned long window) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

std::optional<unsigned long> ParseWindowId(std::string_view text) {
    if (text.size() < 3 || text.substr(0, 2) != "0x") return std::nullopt;
    const auto id = Number<unsigned long>(text.substr(2), 16);
    if (!id || *id == 0) return std::nullopt;
    return id;
}

std::string FormatDescriptor(int fd) { return std::to_string(fd); }

std::optional<int> ParseDescriptor(std::string_view text) {
    const auto fd = Number<int>(text);
    if (!fd || *fd > 65535) return std::nullopt;
    return fd;
}

std::string FormatHex(std::string_view bytes) {
    if (bytes.empty()) return "-";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const char c : bytes) {
        hex.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
        hex.push_back(kDigits[static_cast<unsigned char>(c) & 0xf]);
    }
    return hex;
}

std::optional<std::string> ParseHex(std::string_view text) {
    if (text == "-") return std::string();
    if (text.empty() || text.size() % 2 != 0) return std::nullopt;
    std::string bytes(text.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    return bytes;
}

bool InputLine::operator==(const InputLine& other) const {
    return kind == other.kind && code == other.code && state == other.state && keysym == other.keysym &&
           Text() == other.Text() && x == other.x && y == other.y;
}

std::size_t FormatInput(const InputLine& input, char* out, std::size_t size) {
    if (size == 0) return 0;
    const bool press = input.kind == InputLine::KeyDown || input.kind == InputLine::ButtonDown;
    int length = 0;
    switch (input.kind) {
    case InputLine::KeyDown:
    case InputLine::KeyUp: {
        char hex[2 * sizeof input.text + 1] = "-";
        const std::size_t count = std::min(input.textLength, sizeof input.text);
        for (std::size_t i = 0; i < count; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", static_cast<unsigned char>(input.text[i]));
        length = std::snprintf(out, size, "key %s %u %u %lu %s\n", press ? "press" : "release", input.code,
                               input.state, input.keysym, hex);
        explicit_bzero(hex, sizeof hex);
        break;
    }
    case InputLine::ButtonDown:
    case InputLine::ButtonUp:
        length = std::snprintf(out, size, "button %s %u %d %d\n", press ? "press" : "release", input.code, input.x,
                               input.y);
        break;
    case InputLine::Motion:
        length = std::snprintf(out, size, "motion %d %d\n", input.x, input.y);
        break;
    }
    return length < 0 ? 0 : std::min(static_cast<std::size_t>(length), size - 1);
}

std::string FormatVerifier(std::string_view storedValue) { return "verifier " + FormatHex(storedValue) + "\n"; }

std::string FormatShow() { return "show\n"; }

std::optional<PromptInstruction> ParsePromptInstruction(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    PromptInstruction out;
    if (words.size() == 1 && words[0] == "show") {
        out.kind = PromptInstruction::Show;
        return out;
    }
    if (words.size() == 2 && words[0] == "verifier") {
        auto bytes = ParseHex(words[1]);
        if (!bytes) return std::nullopt;
        out.kind = PromptInstruction::Verifier;
        out.verifier = std::move(*bytes);
        return out;
    }
    InputLine& in = out.input;
    out.kind = PromptInstruction::Input;
    bool press = false;
    if (words.size() == 6 && words[0] == "key" && Press(words[1], press)) {
        const auto code = Number<unsigned>(words[2]);
        const auto state = Number<unsigned>(words[3]);
        const auto keysym = Number<unsigned long>(words[4]);
        const std::string_view hex = words[5];
        if (!code || !state || !keysym || hex.empty()) return std::nullopt;
        if (hex != "-") {
            if (hex.size() % 2 != 0 || hex.size() / 2 > sizeof in.text) return std::nullopt;
            for (std::size_t i = 0; i < hex.size() / 2; ++i) {
                const int high = HexDigit(hex[2 * i]);
                const int low = HexDigit(hex[2 * i + 1]);
                if (high < 0 || low < 0) {
                    explicit_bzero(in.text, sizeof in.text);
                    return std::nullopt;
                }
                in.text[i] = static_cast<char>(high * 16 + low);
            }
            in.textLength = hex.size() / 2;
        }
        in.kind = press ? InputLine::KeyDown : InputLine::KeyUp;
        in.code = *code;
        in.state = *state;
        in.keysym = *keysym;
        return out;
    }
    // Coordinates may be negative (a pointer left of the stage): an optional "-" before them.
    const auto coordinate = [](std::string_view word) -> std::optional<int> {
        const bool negative = !word.empty() && word[0] == '-';
        const auto value = Number<int>(negative ? word.substr(1) : word);
        if (!value) return std::nullopt;
        return negative ? -*value : *value;
    };
    if (words.size() == 5 && words[0] == "button" && Press(words[1], press)) {
        const auto button = Number<unsigned>(words[2]);
        const auto x = coordinate(words[3]);
        const auto y = coordinate(words[4]);
        if (!button || !x || !y) return std::nullopt;
        in.kind = press ? InputLine::ButtonDown : InputLine::ButtonUp;
        in.code = *button;
        in.x = *x;
        in.y = *y;
        return out;
    }
    if (words.size() == 3 && words[0] == "motion") {
        const auto x = coordinate(words[1]);
        const auto y = coordinate(words[2]);
        if (!x || !y) return std::nullopt;
        in.kind = InputLine::Motion;
        in.x = *x;
        in.y = *y;
        return out;
    }
    return std::nullopt;
}

std::string FormatReady() { return "ready\n"; }

std::string FormatWindow(unsigned long window) { return "window " + FormatWindowId(window) + "\n"; }

std::string FormatResult(PromptResult result) { return "result " + std::to_string(static_cast<int>(result)) + "\n"; }

std::optional<PromptReport> ParsePromptReport(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    PromptReport report;
    if (words.size() == 1 && words[0] == "ready") return report;
    if (words.size() != 2) return std::nullopt;
    if (words[0] == "window") {
        const auto id = ParseWindowId(words[1]);
        if (!id) return std::nullopt;
        report.kind = PromptReport::Window;
        report.window = *id;
        return report;
    }
    if (words[0] == "result" && words[1].size() == 1 && words[1][0] >= '1' && words[1][0] <= '3') {
        report.kind = PromptReport::Result;
        report.result = static_cast<PromptResult>(words[1][0] - '0');
        return report;
    }
    return std::nullopt;
}

std::optional<std::string> FormatHeld(int number, std::string_view clip) {
    if (number < kFirstMessage || number > kLastMessage || !FitsClip(clip)) return std::nullopt;
    return "held M" + std::to_string(number) + " " + FormatHex(clip) + "\n";
}

std::optional<StopMessage> ParseHeld(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() != 3 || words[0] != "held") return std::nullopt;
    const auto number = MessageNumber(words[1]);
    auto clip = ParseHex(words[2]);
    if (!number || !clip || !FitsClip(*clip)) return std::nullopt;
    return StopMessage{*number, {}, std::move(*clip)};
}

std::string FormatMessage(const StopMessage& message) {
    return "M" + std::to_string(message.number) + " " + FormatHex(message.group) + " " + FormatHex(message.clip);
}

std::optional<StopMessage> ParseMessage(std::string_view value) {
    const std::vector<std::string_view> words = Words(value);
    if (words.size() != 3) return std::nullopt;
    const auto number = MessageNumber(words[0]);
    auto group = ParseHex(words[1]);
    auto clip = ParseHex(words[2]);
    if (!number || !group || !clip || !FitsClip(*clip)) return std::nullopt;
    return StopMessage{*number, std::move(*group), std::move(*clip)};
}

void LineReader::Reset() {
    explicit_bzero(buffer_, length_);
    length_ = 0;
    overlong_ = false;
}

}  // namespace cl::protocol
