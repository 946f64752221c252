#include "locker/lock_rules.h"

#include <X11/keysym.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace cl::lock {
namespace {

// The whole text as a number of that base, nothing else around it.
template <typename T>
std::optional<T> Number(std::string_view text, int base) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The text after "word " when the line starts with it.
std::optional<std::string_view> After(std::string_view line, std::string_view word) {
    if (line.size() <= word.size() || line.substr(0, word.size()) != word || line[word.size()] != ' ')
        return std::nullopt;
    return line.substr(word.size() + 1);
}

}  // namespace

bool LockRules::StartsPrompt(const InputEvent& event, Millis now) const {
    if (prompting_ || now < wrongUntil_) return false;
    switch (event.kind) {
    case InputEvent::KeyDown:
        return motionEnds_ || event.keysym == XK_Escape || event.keysym == XK_space;
    case InputEvent::ButtonDown:
        return true;
    case InputEvent::Motion:
        return motionEnds_ && !(event.pointer == baseline_);
    default:
        return false;
    }
}

void LockRules::PromptStarted(Millis now) {
    prompting_ = true;
    result_ = 0;
    lastInput_ = now;
}

std::optional<unsigned long> LockRules::PromptReported(std::string_view line, Millis now) {
    if (!prompting_) return std::nullopt;
    if (auto id = After(line, "window"); id && id->size() > 2 && id->substr(0, 2) == "0x")
        return Number<unsigned long>(id->substr(2), 16);
    const auto result = After(line, "result");
    const auto n = result ? Number<int>(*result, 10) : std::nullopt;
    // A prompt checks one password: after a wrong one it has nothing more to say.
    if (!n || *n < 1 || *n > 3 || result_ == 3) return std::nullopt;
    result_ = *n;
    if (*n == 3) wrongUntil_ = now + kWrongPasswordDelay;
    return std::nullopt;
}

bool LockRules::PromptEnded(bool exitedWithZero, Point pointer) {
    const bool unlock = prompting_ && result_ == 1 && exitedWithZero;
    prompting_ = false;
    result_ = 0;
    baseline_ = pointer;
    return unlock;
}

void LockRules::VideoReported(std::string_view line) {
    if (auto payload = After(line, "held")) held_ = std::string(*payload);
}

std::optional<Millis> LockRules::VideoEnded(Millis now) {
    if (held_) return std::nullopt;
    std::erase_if(restarts_, [&](Millis at) { return at <= now - kVideoRestartWindow; });
    if (static_cast<int>(restarts_.size()) >= kVideoRestartsPerWindow) return std::nullopt;
    restarts_.push_back(now);
    return now + kVideoRestartDelay;
}

size_t FormatInputLine(const InputEvent& event, Point stageOrigin, char* out, size_t size) {
    const int x = event.pointer.x - stageOrigin.x;
    const int y = event.pointer.y - stageOrigin.y;
    const bool press = event.kind == InputEvent::KeyDown || event.kind == InputEvent::ButtonDown;
    int length = 0;
    switch (event.kind) {
    case InputEvent::KeyDown:
    case InputEvent::KeyUp: {
        char hex[2 * sizeof event.text + 1] = "-";
        const int count = std::clamp(event.textLength, 0, static_cast<int>(sizeof event.text));
        for (int i = 0; i < count; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", static_cast<unsigned char>(event.text[i]));
        length = std::snprintf(out, size, "key %s %u %u %lu %s\n", press ? "press" : "release", event.code,
                               event.state, event.keysym, hex);
        explicit_bzero(hex, sizeof hex);
        break;
    }
    case InputEvent::ButtonDown:
    case InputEvent::ButtonUp:
        length = std::snprintf(out, size, "button %s %u %d %d\n", press ? "press" : "release", event.code, x, y);
        break;
    case InputEvent::Motion:
        length = std::snprintf(out, size, "motion %d %d\n", x, y);
        break;
    }
    return length < 0 ? 0 : std::min(static_cast<size_t>(length), size - 1);
}

}  // namespace cl::lock
