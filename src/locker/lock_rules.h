#pragma once
// The locker's decisions, free of X and of processes: which input asks for the password,
// what the prompt's and the video's report lines mean, when the lock ends, when a dead video
// starts again and when a silent prompt is killed. Times are monotonic milliseconds.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "locker/protocol.h"

namespace cl::lock {

using Millis = long long;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// One key, button or motion event as the locker received it, in the form it is forwarded in;
// x and y are the pointer's position on the root window until FormatInputLine moves them into
// the stage.
using InputEvent = protocol::InputLine;

inline constexpr Millis kWrongPasswordDelay = 2000;
inline constexpr Millis kPromptWatchdog = 70000;
inline constexpr Millis kVideoRestartDelay = 1000;
inline constexpr Millis kVideoRestartWindow = 60000;
inline constexpr int kVideoRestartsPerWindow = 3;

// The two states of the lock: idle (the video plays, input is watched) and prompting (one
// prompt child runs and gets every input event).
class LockRules {
public:
    LockRules(bool motionEnds, Point baseline) : motionEnds_(motionEnds), baseline_(baseline) {}

    // Idle: whether this event starts the prompt (it is then dropped, not forwarded).
    bool StartsPrompt(const InputEvent& event, Millis now) const;

    void PromptStarted(Millis now);
    void InputForwarded(Millis now) { lastInput_ = now; }
    // A report line of the prompt; returns the window it names ("window 0x..."), if any.
    // "ready" and refused lines change nothing.
    std::optional<unsigned long> PromptReported(std::string_view line, Millis now);
    // The prompt has ended; true only when it reported "result 1" and then exited with
    // status 0. Every other end returns to idle with the baseline taken again.
    bool PromptEnded(bool exitedWithZero, Point pointer);
    bool Prompting() const { return prompting_; }
    // When a running prompt that got no input is killed.
    Millis WatchdogDeadline() const { return lastInput_ + kPromptWatchdog; }

    // A report line of the video child: "held M<n> CLIPHEX" keeps that stop message for after
    // the lock (the last one counts); any other line changes nothing.
    void VideoReported(std::string_view line);
    const std::optional<protocol::StopMessage>& Held() const { return held_; }
    // The video child has ended: when to start it again, or nothing (it stays black).
    std::optional<Millis> VideoEnded(Millis now);
    // A prompt started ahead of time ended before it was shown: when to start the next one
    // ahead, or nothing (from then on a prompt starts when input asks for it). At most 3 a
    // minute, as for the video, so that a prompt that cannot start does not loop.
    std::optional<Millis> UnshownPromptEnded(Millis now);

private:
    bool motionEnds_;
    Point baseline_;
    bool prompting_ = false;
    int result_ = 0;
    Millis lastInput_ = 0;
    Millis wrongUntil_ = 0;
    std::optional<protocol::StopMessage> held_;
    std::vector<Millis> restarts_;
    std::vector<Millis> aheadRestarts_;
};

// The input line the prompt gets for an event (protocol.h), coordinates relative to the
// stage's origin. Writes at most size bytes with its newline into out and returns the length.
size_t FormatInputLine(const InputEvent& event, Point stageOrigin, char* out, size_t size);

}  // namespace cl::lock
