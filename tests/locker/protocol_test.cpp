// The lines between the locker and its children: each message formatted and parsed back, the
// refusals of bad lines, and the line reader's cuts.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "locker/protocol.h"

namespace cl::protocol {
namespace {

// The formatters end a line with a newline, but the parsers take it as LineReader hands it over,
// without one.
std::string WithoutEnd(const std::string& line) {
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n') << line;
    return line.substr(0, line.size() - 1);
}

// The text must fit into in.text: copy stops at the array's size, while textLength takes the full
// length. No terminating zero is added.
InputLine Input(InputLine::Kind kind, unsigned code, unsigned state, unsigned long keysym, std::string_view text,
                int x = 0, int y = 0) {
    InputLine in;
    in.kind = kind;
    in.code = code;
    in.state = state;
    in.keysym = keysym;
    text.copy(in.text, sizeof in.text);
    in.textLength = text.size();
    in.x = x;
    in.y = y;
    return in;
}

std::string Formatted(const InputLine& in) {
    char line[kMaxLine];
    // FormatInput returns the length written, and the string takes just that many bytes.
    return std::string(line, FormatInput(in, line, sizeof line));
}

TEST(Protocol, EveryInstructionToThePromptReadsBack) {
    struct Case {
        std::string line;
        PromptInstruction::Kind kind;
        std::string verifier;
        InputLine input;
    };
    // The explicit length keeps the zero byte in the middle, where a plain literal would end the
    // string. The literal has nine bytes, so the tenth is its own terminator; the verifier must
    // come back with both zeros and the 0xff.
    const std::string verifier("$5$\x00\xff key", 10);
    // The input cases go to the edges: no text, 32 bytes of text, a state with all 32 bits set,
    // and coordinates left of or above the stage, which are negative.
    const std::vector<Case> cases{
        {FormatVerifier(verifier), PromptInstruction::Verifier, verifier, {}},
        {FormatVerifier(""), PromptInstruction::Verifier, "", {}},
        {FormatShow(), PromptInstruction::Show, "", {}},
        {Formatted(Input(InputLine::KeyDown, 26, 1, 0xe9, "\xc3\xa9")), PromptInstruction::Input, "",
         Input(InputLine::KeyDown, 26, 1, 0xe9, "\xc3\xa9")},
        {Formatted(Input(InputLine::KeyUp, 9, 0, 0xff1b, "")), PromptInstruction::Input, "",
         Input(InputLine::KeyUp, 9, 0, 0xff1b, "")},
        {Formatted(Input(InputLine::KeyDown, 255, 0xffffffffu, 0x1ffffff, std::string(32, 'x'))),
         PromptInstruction::Input, "", Input(InputLine::KeyDown, 255, 0xffffffffu, 0x1ffffff, std::string(32, 'x'))},
        {Formatted(Input(InputLine::ButtonDown, 3, 0, 0, "", -40, 7)), PromptInstruction::Input, "",
         Input(InputLine::ButtonDown, 3, 0, 0, "", -40, 7)},
        {Formatted(Input(InputLine::ButtonUp, 1, 0, 0, "", 0, 0)), PromptInstruction::Input, "",
         Input(InputLine::ButtonUp, 1, 0, 0, "", 0, 0)},
        {Formatted(Input(InputLine::Motion, 0, 0, 0, "", 1919, -1)), PromptInstruction::Input, "",
         Input(InputLine::Motion, 0, 0, 0, "", 1919, -1)},
    };
    for (const Case& c : cases) {
        const auto parsed = ParsePromptInstruction(WithoutEnd(c.line));
        // ASSERT rather than EXPECT, since the checks below dereference the result.
        ASSERT_TRUE(parsed) << c.line;
        EXPECT_EQ(parsed->kind, c.kind) << c.line;
        EXPECT_EQ(parsed->verifier, c.verifier) << c.line;
        // Verifier and show lines carry no input, so it is compared for input lines only.
        if (c.kind == PromptInstruction::Input) EXPECT_EQ(parsed->input, c.input) << c.line;
    }
    // The exact text is pinned too, as a round trip alone would also pass if formatter and parser
    // changed together. Keysyms travel in decimal (0xe9 is 233) and text as hex of its UTF-8
    // bytes.
    EXPECT_EQ(FormatVerifier("ab"), "verifier 6162\n");
    EXPECT_EQ(Formatted(Input(InputLine::KeyDown, 26, 1, 233, "\xc3\xa9")), "key press 26 1 233 c3a9\n");
    EXPECT_EQ(Formatted(Input(InputLine::Motion, 0, 0, 0, "", -40, 10)), "motion -40 10\n");
}

TEST(Protocol, BadInstructionsAreRefused) {
    // Near misses of good lines: blanks too many or missing, an odd number of hex digits, signs on
    // unsigned fields, numbers beyond 32 bits, overlong text, a field too few or too many. The
    // last four are lines of the other direction, from child to locker, and must not pass as
    // instructions.
    for (const char* line : {"", " ", "show ", " show", "shows", "verifier", "verifier ", "verifier 6", "verifier 6g",
                             "verifier 61 62", "verifier --", "key press 26 1 233", "key press 26 1 233 c3a9 x",
                             "key push 26 1 233 -", "key press -26 1 233 -", "key press +26 1 233 -",
                             "key press 26 1 233 c3a", "key press 26 1 233 zz", "key press 26 1 233 ",
                             "key press 26  1 233 -", "key press 99999999999 1 233 -",
                             "key press 26 1 233 78787878787878787878787878787878787878787878787878787878787878787878",
                             "button press 1 2", "button press 1 2 3 4", "button press x 2 3", "button press 1 2 --3",
                             "button press 1 2 - ", "motion 1", "motion 1 2 3", "motion 1 y", "motion 0x10 2",
                             "motion 99999999999 0", "ready", "result 1", "window 0x12", "held M1 -"})
        EXPECT_FALSE(ParsePromptInstruction(line)) << '"' << line << '"';
}

TEST(Protocol, EveryReportOfThePromptReadsBack) {
    // Whole reports are compared, so the fields a line does not carry must read 0 and Cancelled.
    const std::vector<std::pair<std::string, PromptReport>> cases{
        {FormatReady(), {PromptReport::Ready, 0, PromptResult::Cancelled}},
        {FormatWindow(0x1a00005), {PromptReport::Window, 0x1a00005, PromptResult::Cancelled}},
        {FormatResult(PromptResult::Correct), {PromptReport::Result, 0, PromptResult::Correct}},
        {FormatResult(PromptResult::Cancelled), {PromptReport::Result, 0, PromptResult::Cancelled}},
        {FormatResult(PromptResult::Wrong), {PromptReport::Result, 0, PromptResult::Wrong}},
    };
    for (const auto& [line, report] : cases) EXPECT_EQ(ParsePromptReport(WithoutEnd(line)), report) << line;
    EXPECT_EQ(FormatWindow(0x1a00005), "window 0x1a00005\n");
    EXPECT_EQ(FormatResult(PromptResult::Correct), "result 1\n");
    // Only the exact spelling counts: "result 01", "result +1" and "result 1 " must not pass for
    // the correct password. Window 0 is refused because X uses it for no window.
    for (const char* line : {"", "ready ", "Ready", "window", "window 0x", "window 0x0", "window 1a00005", "window 0xzz",
                             "window 0x12 ", "windows 0x12", "window 0x-1", "result", "result 0", "result 4",
                             "result 1 ", "result 01", "result +1", "result 11", "result  1", "show",
                             "verifier -"})
        EXPECT_FALSE(ParsePromptReport(line)) << '"' << line << '"';
}

TEST(Protocol, HeldLinesNameAMessageAndAClipOnly) {
    // The longest name that is accepted; with one byte more, both the formatter and the parser
    // refuse it below.
    const std::string longest(kMaxClipName, 'c');
    // The clip travels as hex, so blanks or other bytes in a name cannot split the line: "a.avi"
    // becomes 612e617669, and an empty name becomes a dash.
    const std::vector<std::pair<std::pair<int, std::string>, std::string>> cases{
        {{1, ""}, "held M1 -\n"},
        {{5, "a.avi"}, "held M5 612e617669\n"},
        {{4, "\xc3\xa9t\xc3\xa9.mov"}, "held M4 c3a974c3a92e6d6f76\n"},
        {{3, longest}, "held M3 " + FormatHex(longest) + "\n"},
    };
    for (const auto& [message, line] : cases) {
        EXPECT_EQ(FormatHeld(message.first, message.second), line);
        // A held line has no place for the middle field, which therefore reads back empty.
        EXPECT_EQ(ParseHeld(WithoutEnd(line)), (StopMessage{message.first, "", message.second})) << line;
    }
    // What a child might try to put on the screen instead.
    for (const auto& [number, clip] : std::vector<std::pair<int, std::string>>{
             {0, ""}, {6, ""}, {-1, ""}, {1, longest + "c"}, {5, "a\nb"}, {5, "a\x1b[2J"}, {5, std::string("a\0b", 3)}})
        EXPECT_FALSE(FormatHeld(number, clip)) << number << " " << clip;
    // The decoded bytes are checked as well as the digits: 610a62 is valid hex but holds a
    // newline, and 611b ends in an escape character. Message numbers run from 1 to 5, and free
    // text is refused.
    for (const std::string& line : std::vector<std::string>
         {"held", "held M1", "held M1 - -", "held M0 -", "held M6 -", "held M10 -", "held m1 -", "held M1 6",
          "held 1 -", "held M1  -", "held M1 " + FormatHex(longest + "c"), "held M5 610a62", "held M5 611b",
          "held The file x is not available", "held Your session expired, type your password",
          "held Cinelume%20Screen%20Saver The%20file"})
        EXPECT_FALSE(ParseHeld(line)) << line;
}

TEST(Protocol, TheMessagesEnvironmentValueReadsBack) {
    // Unlike a held line, the value has three fields, with a dash for each empty one, and no
    // newline at its end; it is parsed just as formatted.
    const std::vector<std::pair<StopMessage, std::string>> cases{
        {{1, "", ""}, "M1 - -"},
        {{3, "NATURE", ""}, "M3 4e4154555245 -"},
        {{4, "NATURE", "b.mov"}, "M4 4e4154555245 622e6d6f76"},
        {{5, "", "a.avi"}, "M5 - 612e617669"},
    };
    for (const auto& [message, value] : cases) {
        EXPECT_EQ(FormatMessage(message), value);
        EXPECT_EQ(ParseMessage(value), message) << value;
    }
    for (const char* value : {"", "M1", "M1 -", "M1 - - -", "M0 - -", "M6 - -", "M1 x -", "M1 - 6", "M1  - -",
                              "M1 - -\n", "M5 - 610a62"})
        EXPECT_FALSE(ParseMessage(value)) << value;
}

TEST(Protocol, EnvironmentValues) {
    EXPECT_EQ(FormatWindowId(0x2c00003), "0x2c00003");
    EXPECT_EQ(ParseWindowId("0x2c00003"), 0x2c00003ul);
    EXPECT_EQ(FormatDescriptor(17), "17");
    EXPECT_EQ(ParseDescriptor("17"), 17);
    // The prefix is a small 0x and must be followed by a number other than zero.
    for (const char* window : {"", "0x", "0x0", "2c00003", "0X2c", "0x2c ", "0x-2"})
        EXPECT_FALSE(ParseWindowId(window)) << window;
    // Digits only, without sign or blank; 65536 is already too large.
    for (const char* fd : {"", "-1", "+3", "3 ", "65536", "x"}) EXPECT_FALSE(ParseDescriptor(fd)) << fd;
}

TEST(LineReader, CompleteLinesOfAtMost4096Bytes) {
    // The limit leaves out the newline: kMaxLine bytes before it still make a line, one more does
    // not.
    const std::string longest(kMaxLine, 'a');
    const std::string tooLong(kMaxLine + 1, 'b');
    // Chunks may cut a line anywhere, and one chunk may end a line and begin the next. A line that
    // is too long is dropped whole, even across chunks: in the last case the 1097 bytes after the
    // cut at 3000 must not come out as a line of their own, and reading resumes after the newline.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases{
        {{"result 1\n"}, {"result 1"}},
        {{"res", "ult ", "1\nwin", "dow 0x1\n"}, {"result 1", "window 0x1"}},
        {{"result 1"}, {}},  // no newline: not a line
        {{"\n\n"}, {"", ""}},
        {{longest + "\n"}, {longest}},
        {{tooLong + "\nresult 2\n"}, {"result 2"}},
        {{tooLong.substr(0, 3000), tooLong.substr(3000) + "\n", "held x\n"}, {"held x"}},
    };
    for (const auto& [chunks, expected] : cases) {
        // A new reader for each case, because it keeps an unfinished line from one Feed to the
        // next.
        LineReader reader;
        std::vector<std::string> lines;
        for (const std::string& chunk : chunks)
            reader.Feed(chunk.data(), chunk.size(), [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, expected) << chunks.front().substr(0, 20);
    }
}

}  // namespace
}  // namespace cl::protocol
