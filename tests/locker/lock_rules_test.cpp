// The locker's rules without a display: which input asks for the password, what the prompt's
// and the video's lines mean, the one way out, the delays and the watchdog; and how the
// program meets bad arguments and a missing display.
#include <X11/keysym.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "locker/lock_rules.h"

namespace cl::lock {
namespace {

// Where the pointer stood when the lock began. Motion is judged against this point and not against
// the last event.
constexpr Point kBaseline{100, 200};

// A key or button event gets the baseline as its pointer position unless a case says otherwise, so
// it never looks like a movement too. Code, state and text keep their defaults.
InputEvent Event(InputEvent::Kind kind, unsigned long keysym = 0, Point pointer = kBaseline) {
    InputEvent event;
    event.kind = kind;
    event.keysym = keysym;
    event.x = pointer.x;
    event.y = pointer.y;
    return event;
}

struct TriggerCase {
    const char* name;
    // True is what the case names call window mode, false is full screen.
    bool motionEnds;
    InputEvent event;
    bool startsPrompt;
};

// With motionEnds any key press asks, even shift alone, and so does one pixel away from the
// baseline. Without it only Escape, space and a button do. The releases must not ask, or letting
// go of a key would open a prompt by itself.
TEST(LockRules, WhichInputAsksForThePassword) {
    const std::vector<TriggerCase> cases{
        {"any key, window mode", true, Event(InputEvent::KeyDown, 'a'), true},
        {"shift alone, window mode", true, Event(InputEvent::KeyDown, XK_Shift_L), true},
        {"a key released", true, Event(InputEvent::KeyUp, 'a'), false},
        {"a button", true, Event(InputEvent::ButtonDown), true},
        {"a button released", true, Event(InputEvent::ButtonUp), false},
        {"motion at the baseline", true, Event(InputEvent::Motion, 0, kBaseline), false},
        {"motion by one pixel", true, Event(InputEvent::Motion, 0, {101, 200}), true},
        {"a letter, full screen", false, Event(InputEvent::KeyDown, 'a'), false},
        {"shift, full screen", false, Event(InputEvent::KeyDown, XK_Shift_L), false},
        {"Escape, full screen", false, Event(InputEvent::KeyDown, XK_Escape), true},
        {"space, full screen", false, Event(InputEvent::KeyDown, XK_space), true},
        {"a button, full screen", false, Event(InputEvent::ButtonDown), true},
        {"motion, full screen", false, Event(InputEvent::Motion, 0, {300, 300}), false},
    };
    for (const TriggerCase& c : cases) {
        // New rules for each case, with no prompt started and no wrong password, so neither can be
        // the reason why input is ignored.
        const LockRules rules(c.motionEnds, kBaseline);
        EXPECT_EQ(rules.StartsPrompt(c.event, 0), c.startsPrompt) << c.name;
    }
}

struct EndCase {
    const char* name;
    std::vector<std::string> lines;
    // Whether the prompt's process ended with status 0. It counts together with the result line:
    // neither is enough alone.
    bool exitedWithZero;
    bool unlocks;
};

// A result counts only in its exact form, so "result 1 " with a blank behind it and "result 4" are
// passed over and spoil nothing. A valid 2 or 3 does spoil the run, whether it comes before or
// after a "result 1".
TEST(LockRules, OnlyResultOneAndThenStatusZeroEndTheLock) {
    const std::vector<EndCase> cases{
        {"right password", {"window 0x400001", "result 1"}, true, true},
        {"result 1, then status 1", {"result 1"}, false, false},
        {"status 0 without a result", {}, true, false},
        {"cancelled", {"result 2"}, true, false},
        {"wrong", {"result 3"}, false, false},
        {"wrong, then claims right", {"result 3", "result 1"}, true, false},
        {"right, then cancelled", {"result 1", "result 2"}, true, false},
        {"garbled results", {"result 1 ", "result  1", "result 01x", "resulT 1", "result", "result 4", "result -1"},
         true, false},
        {"right after garbage", {"held x", "window zz", "result 9", "result 1"}, true, true},
    };
    for (const EndCase& c : cases) {
        LockRules rules(true, kBaseline);
        // Has to come before the lines, because a result that arrives while no prompt runs is not
        // kept, as the next test shows.
        rules.PromptStarted(0);
        for (const std::string& line : c.lines) rules.PromptReported(line, 10);
        EXPECT_EQ(rules.PromptEnded(c.exitedWithZero, kBaseline), c.unlocks) << c.name;
        // The prompt is over whatever it said. If the rules still took it as running, no later key
        // could open another and the user would be shut out.
        EXPECT_FALSE(rules.Prompting()) << c.name;
    }
}

TEST(LockRules, NoPromptWhileOneRunsAndNoResultWithoutOne) {
    LockRules rules(true, kBaseline);
    rules.PromptReported("result 1", 0);  // nobody asked
    // The early line must leave nothing behind: even an ending with status 0 does not unlock.
    EXPECT_FALSE(rules.PromptEnded(true, kBaseline));
    rules.PromptStarted(0);
    // The key belongs to the running prompt and must not start a second one, although the same key
    // would ask if none ran.
    EXPECT_FALSE(rules.StartsPrompt(Event(InputEvent::KeyDown, 'a'), 10));
}

// The delay runs from the moment of "result 3", here 1000, and not from the end of the process,
// for which PromptEnded gets no time. The last millisecond before the limit is still dropped and
// the limit itself is let through.
TEST(LockRules, AWrongPasswordDropsInputForTwoSeconds) {
    LockRules rules(true, kBaseline);
    rules.PromptStarted(0);
    rules.PromptReported("result 3", 1000);
    rules.PromptEnded(false, kBaseline);
    const InputEvent key = Event(InputEvent::KeyDown, 'a');
    EXPECT_FALSE(rules.StartsPrompt(key, 1000));
    EXPECT_FALSE(rules.StartsPrompt(key, 1000 + kWrongPasswordDelay - 1));
    EXPECT_TRUE(rules.StartsPrompt(key, 1000 + kWrongPasswordDelay));
}

TEST(LockRules, TheBaselineIsTakenAgainWhenThePromptEnds) {
    LockRules rules(true, kBaseline);
    rules.PromptStarted(0);
    rules.PromptReported("result 2", 10);
    const Point moved{400, 300};
    // The pointer has moved while the prompt was up. Its place at the end becomes the new
    // baseline; with the old one the next small movement would open a prompt that nobody asked
    // for.
    rules.PromptEnded(true, moved);
    EXPECT_FALSE(rules.StartsPrompt(Event(InputEvent::Motion, 0, moved), 20));
    // The old baseline is now a place like any other, so motion to it counts.
    EXPECT_TRUE(rules.StartsPrompt(Event(InputEvent::Motion, 0, kBaseline), 20));
}

// The id must be hexadecimal with 0x and end the line: one blank behind it makes the line
// worthless. The caller gets the number back from PromptReported, or no value.
TEST(LockRules, ThePromptWindowLine) {
    const std::vector<std::pair<std::string, std::optional<unsigned long>>> cases{
        {"window 0x1a00005", 0x1a00005}, {"window 0x", std::nullopt}, {"window 1a00005", std::nullopt},
        {"window 0xzz", std::nullopt},   {"window 0x12 ", std::nullopt}, {"windows 0x12", std::nullopt},
    };
    for (const auto& [line, window] : cases) {
        LockRules rules(true, kBaseline);
        rules.PromptStarted(0);
        EXPECT_EQ(rules.PromptReported(line, 0), window) << line;
    }
}

// The deadline counts from the start of the prompt, and each input that is passed on moves it, so
// a prompt that somebody types into is not taken for a dead one.
TEST(LockRules, AWatchdogForAPromptThatGetsNoInput) {
    LockRules rules(true, kBaseline);
    rules.PromptStarted(1000);
    EXPECT_EQ(rules.WatchdogDeadline(), 1000 + kPromptWatchdog);
    rules.InputForwarded(5000);
    EXPECT_EQ(rules.WatchdogDeadline(), 5000 + kPromptWatchdog);
}

// Three deaths close together are each answered with a start after the delay, and the fourth gets
// no value, which means no further start. The second half spaces the deaths half a window apart,
// where ten in a row are all answered: the limit is on the rate and not on the total.
TEST(LockRules, ADeadVideoStartsAgainAtMostThreeTimesAMinute) {
    LockRules rules(true, kBaseline);
    for (Millis at : {0, 1000, 2000}) EXPECT_EQ(rules.VideoEnded(at), at + kVideoRestartDelay) << at;
    EXPECT_EQ(rules.VideoEnded(3000), std::nullopt);

    LockRules spaced(true, kBaseline);
    for (Millis at = 0; at < 5 * kVideoRestartWindow; at += kVideoRestartWindow / 2)
        EXPECT_EQ(spaced.VideoEnded(at), at + kVideoRestartDelay) << at;
}

TEST(LockRules, APromptStartedAheadThatKeepsDyingStartsOnInputInstead) {
    LockRules rules(true, kBaseline);
    for (Millis at : {0, 10, 20}) EXPECT_EQ(rules.UnshownPromptEnded(at), at + kVideoRestartDelay) << at;
    EXPECT_EQ(rules.UnshownPromptEnded(30), std::nullopt);
    // More than a whole window has passed since the death at 0, so there is room for a start
    // again. Giving up at 30 was not for good.
    EXPECT_EQ(rules.UnshownPromptEnded(kVideoRestartWindow + 1), kVideoRestartWindow + 1 + kVideoRestartDelay);
    // The video's starts are counted apart.
    EXPECT_EQ(rules.VideoEnded(40), 40 + kVideoRestartDelay);
}

TEST(LockRules, AHeldStopMessageKeepsTheVideoBlack) {
    LockRules rules(true, kBaseline);
    // None of these may count: a longer word, nothing behind "held", another command, free text
    // and a message number that is not accepted. Taking free text would let the video put its own
    // words on the screen.
    for (const char* line : {"helds M1 -", "held", "play 1", "held The clip cannot be opened.", "held M6 -"})
        rules.VideoReported(line);
    EXPECT_EQ(rules.Held(), std::nullopt);
    rules.VideoReported("held M5 612e617669");
    rules.VideoReported("held M4 622e6d6f76");
    // The later line replaces the earlier one. A line with a single name fills the last field and
    // leaves the middle one empty.
    EXPECT_EQ(rules.Held(), (protocol::StopMessage{4, "", "b.mov"}));
    // While a message is held, a dead video is not started again, although this is its first death
    // and the limit is far away.
    EXPECT_EQ(rules.VideoEnded(0), std::nullopt);
}

TEST(InputLines, KeysButtonsAndMotionInStageCoordinates) {
    // Events come in screen coordinates and the lines carry stage coordinates: 700 becomes 60 and
    // 600 becomes -40, so a pointer left of the stage gives a negative number.
    const Point stage{640, 0};
    InputEvent key = Event(InputEvent::KeyDown, 0xe9, {700, 50});
    key.code = 26;
    key.state = 1;
    // The text is UTF-8 and goes out as hexadecimal, byte by byte, as c3a9, so no character can
    // break the line format. The keysym 0xe9 is written in decimal, 233.
    std::snprintf(key.text, sizeof key.text, "\xc3\xa9");
    key.textLength = 2;
    InputEvent release = key;
    release.kind = InputEvent::KeyUp;
    // The length decides and not the buffer, which still holds the copied bytes. Without text the
    // line gets a "-", so the number of its fields stays the same.
    release.textLength = 0;
    InputEvent button = Event(InputEvent::ButtonDown, 0, {700, 50});
    button.code = 3;
    InputEvent buttonUp = button;
    buttonUp.kind = InputEvent::ButtonUp;
    const std::vector<std::pair<InputEvent, std::string>> cases{
        {key, "key press 26 1 233 c3a9\n"},
        {release, "key release 26 1 233 -\n"},
        {button, "button press 3 60 50\n"},
        {buttonUp, "button release 3 60 50\n"},
        {Event(InputEvent::Motion, 0, {600, 10}), "motion -40 10\n"},
    };
    for (const auto& [event, expected] : cases) {
        char line[256];
        const size_t length = FormatInputLine(event, stage, line, sizeof line);
        // The returned length leaves out the closing zero, so the string is built from exactly the
        // bytes that would be sent.
        EXPECT_EQ(std::string(line, length), expected);
    }
    char tiny[8];
    // A line that does not fit is cut, and the length is what was really written, 7 of 8 bytes,
    // and not what would have been needed. The caller can send that many bytes without reading
    // past the buffer.
    EXPECT_EQ(FormatInputLine(key, stage, tiny, sizeof tiny), sizeof tiny - 1);
}

// The program itself, before it needs a display: status and standard error.
std::pair<int, std::string> RunLocker(const std::string& arguments) {
    // The command goes through the shell, which splits the arguments at blanks. Taking DISPLAY
    // away keeps the program off the display the tests may be running on, and standard error joins
    // standard output so that one pipe carries both.
    const std::string command = "env -u DISPLAY " CL_LOCKER_BINARY " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // Waits for the program and gives its wait status, so it must come after the reading is done.
    const int status = pipe ? pclose(pipe) : -1;
    // A program that a signal ended gives -1, which can be mistaken neither for status 1 nor for
    // status 2.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(LockerProgram, BadArgumentsGiveTheUsageAndStatus2) {
    // The rows leave out or spoil a part of the command line: the command behind "--", the "--"
    // itself, an option's value, or a descriptor that is text, 1 or 999.
    for (const char* arguments : {"", "--", "/bin/true", "--motion -- /bin/true", "--hold-fd -- /bin/true",
                                  "--hold-fd x -- /bin/true", "--hold-fd 1 -- /bin/true", "--hold-fd 999 -- /bin/true",
                                  "--hold-fd 9x -- /bin/true", "--module-dir /tmp", "--hold-fd 3", "--module-dir",
                                  "--module-dir  --hold-fd 3", "--module-dir /tmp --hold-fd 3 --"}) {
        const auto [status, output] = RunLocker(arguments);
        EXPECT_EQ(status, 2) << arguments;
        EXPECT_NE(output.find("usage: cinelume-lock"), std::string::npos) << arguments << ": " << output;
    }
}

// The arguments are right here, so the program gets past the usage and fails with status 1 instead
// of 2. The whole output is compared, so nothing else may be printed; nothing follows "DISPLAY="
// because the variable is not set.
TEST(LockerProgram, NoDisplayIsStatus1WithAMessage) {
    const auto [status, output] = RunLocker("--no-motion-ends -- /bin/true");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output, "cinelume: cannot open the display: no X server answers at DISPLAY=\n");
}

}  // namespace
}  // namespace cl::lock
