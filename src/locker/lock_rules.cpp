/*
 * Turns input events and report lines into decisions: whether to ask for the password, whether a
 * prompt's end unlocks, when a child starts again. PromptStarted opens the state in which
 * PromptReported records results; PromptEnded judges the recorded result and closes that state.
 * Callers pass in the time, so nothing here reads a clock or waits.
 */
#include "locker/lock_rules.h"

#include <X11/keysym.h>
#include <algorithm>
#include <cstring>

namespace cl::lock {

bool LockRules::StartsPrompt(const InputEvent& event, Millis now) const {
    // A wrong result at 5000 blocks every event until 7000; one at 7000 counts again.
    if (prompting_ || now < wrongUntil_) return false;
    switch (event.kind) {
    case InputEvent::KeyDown:
        return motionEnds_ || event.keysym == XK_Escape || event.keysym == XK_space;
    case InputEvent::ButtonDown:
        return true;
    case InputEvent::Motion:
        return motionEnds_ && !(Point{event.x, event.y} == baseline_);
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
    using protocol::PromptReport;
    using protocol::PromptResult;
    const std::optional<PromptReport> report = protocol::ParsePromptReport(line);
    if (!prompting_ || !report) return std::nullopt;
    if (report->kind == PromptReport::Window) return report->window;
    // A prompt checks one password: after a wrong one it has nothing more to say.
    if (report->kind != PromptReport::Result || result_ == static_cast<int>(PromptResult::Wrong)) return std::nullopt;
    result_ = static_cast<int>(report->result);
    if (report->result == PromptResult::Wrong) wrongUntil_ = now + kWrongPasswordDelay;
    return std::nullopt;
}

bool LockRules::PromptEnded(bool exitedWithZero, Point pointer) {
    // Judged before the resets below, which keep one prompt's result from counting for the next.
    const bool unlock = prompting_ && result_ == 1 && exitedWithZero;
    prompting_ = false;
    result_ = 0;
    baseline_ = pointer;
    return unlock;
}

void LockRules::VideoReported(std::string_view line) {
    if (auto held = protocol::ParseHeld(line)) held_ = std::move(*held);
}

namespace {

// Another start after a delay, unless there were as many as allowed within the window.
std::optional<Millis> Restart(std::vector<Millis>& restarts, Millis now) {
    // Restarts noted at 0, 1000 and 2000 refuse a fourth at 3000; at 60000 the entry of 0 drops
    // out and a place is free. A refusal is not recorded.
    std::erase_if(restarts, [&](Millis at) { return at <= now - kVideoRestartWindow; });
    if (static_cast<int>(restarts.size()) >= kVideoRestartsPerWindow) return std::nullopt;
    restarts.push_back(now);
    return now + kVideoRestartDelay;
}

}  // namespace

std::optional<Millis> LockRules::VideoEnded(Millis now) {
    if (held_) return std::nullopt;
    return Restart(restarts_, now);
}

std::optional<Millis> LockRules::UnshownPromptEnded(Millis now) { return Restart(aheadRestarts_, now); }

size_t FormatInputLine(const InputEvent& event, Point stageOrigin, char* out, size_t size) {
    protocol::InputLine line = event;
    line.x -= stageOrigin.x;
    line.y -= stageOrigin.y;
    const size_t length = protocol::FormatInput(line, out, size);
    // The copy names the typed key, so it is wiped before the stack is reused.
    explicit_bzero(&line, sizeof line);
    return length;
}

}  // namespace cl::lock
