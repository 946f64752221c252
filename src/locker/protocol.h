#pragma once
// What the screen locker and its children say to each other, in one place: the programs, the
// roles, the environment, and every line with its formatting and parsing. No Qt and no X: the
// locker and the Qt children link this same code, so a line cannot drift between them.
//
//   cinelume-lock --module-dir DIR --hold-fd N              (the launcher starts the locker)
//   video    cinelume-saver --plan video --module-dir DIR   CINELUME_WINDOW, CINELUME_REPORT_FD
//   prompt   cinelume-prompt prompt                         + CINELUME_INPUT_FD
//   message  cinelume-prompt message                        CINELUME_MESSAGE=M<n> GROUPHEX CLIPHEX
//
// Lines end with "\n" and are at most kMaxLine bytes; a parser gets a line without its end.
//   locker -> prompt  verifier HEX|-           first: the stored password value read at lock start
//                     show                     input asks for the password: map the dialog
//                     key press|release KEYCODE STATE KEYSYM UTF8HEX|-
//                     button press|release N X Y
//                     motion X Y               (stage coordinates)
//   prompt -> locker  ready                    the dialog can show at once
//                     window 0x<id>            each dialog it maps
//                     result 1|2|3             correct | cancelled or timed out | wrong
//   video  -> locker  held M<n> CLIPHEX|-      stop message n (1 to 5) for after the lock
// Hex is lower or upper case, two digits a byte; "-" stands for no bytes. Decimal numbers
// have no sign, no spaces and no leading "+". Anything else is refused: the parser returns
// nothing, and the receiver drops the line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cl::protocol {

// The programs, found beside the locker's own executable.
inline constexpr char kLockProgram[] = "cinelume-lock";
inline constexpr char kSaverProgram[] = "cinelume-saver";
inline constexpr char kPromptProgram[] = "cinelume-prompt";

// Options and roles.
inline constexpr char kModuleDirOption[] = "--module-dir";
inline constexpr char kHoldFdOption[] = "--hold-fd";
inline constexpr char kPlanOption[] = "--plan";
inline constexpr char kRoleVideo[] = "video";      // the plan's kind for cinelume-saver
inline constexpr char kRolePrompt[] = "prompt";    // cinelume-prompt's first argument
inline constexpr char kRoleMessage[] = "message";  // cinelume-prompt's first argument

// The environment a child gets.
inline constexpr char kRoleVariable[] = "CINELUME_ROLE";  // for a program that plays several roles
inline constexpr char kWindowVariable[] = "CINELUME_WINDOW";
inline constexpr char kReportFdVariable[] = "CINELUME_REPORT_FD";
inline constexpr char kInputFdVariable[] = "CINELUME_INPUT_FD";
inline constexpr char kMessageVariable[] = "CINELUME_MESSAGE";

inline constexpr std::size_t kMaxLine = 4096;
inline constexpr std::size_t kMaxClipName = 60;  // bytes of a held line's clip name
inline constexpr int kFirstMessage = 1;
inline constexpr int kLastMessage = 5;

// Environment values: "0x<hex>" for a window (never 0), a decimal descriptor (0 to 65535).
std::string FormatWindowId(unsigned long window);
std::optional<unsigned long> ParseWindowId(std::string_view text);
std::string FormatDescriptor(int fd);
std::optional<int> ParseDescriptor(std::string_view text);

// Bytes as hex ("-" when there are none) and back; nothing for an odd length or a non-hex
// character.
std::string FormatHex(std::string_view bytes);
std::optional<std::string> ParseHex(std::string_view text);

// One input event as the locker forwards it. The text (what a key types, UTF-8) lives in a
// fixed buffer that the caller wipes: it may be a password's character.
struct InputLine {
    enum Kind { KeyDown, KeyUp, ButtonDown, ButtonUp, Motion };
    Kind kind = Motion;
    unsigned code = 0;  // keycode or button number
    unsigned state = 0;
    unsigned long keysym = 0;
    char text[32] = {};
    std::size_t textLength = 0;
    int x = 0;
    int y = 0;
    std::string_view Text() const { return {text, textLength}; }
    bool operator==(const InputLine& other) const;
};

// The line with its "\n" into out (at most size bytes, a shorter line is cut there); returns
// its length. Writes through nothing but out, so that a wiped buffer leaves no copy behind.
std::size_t FormatInput(const InputLine& input, char* out, std::size_t size);

// What the prompt reads on its input pipe.
struct PromptInstruction {
    enum Kind { Verifier, Show, Input };
    Kind kind = Show;
    std::string verifier;  // Verifier: the bytes ("" for "verifier -")
    InputLine input;       // Input
};
std::string FormatVerifier(std::string_view storedValue);
std::string FormatShow();
std::optional<PromptInstruction> ParsePromptInstruction(std::string_view line);

// What the prompt reports.
enum class PromptResult { Correct = 1, Cancelled = 2, Wrong = 3 };
struct PromptReport {
    enum Kind { Ready, Window, Result };
    Kind kind = Ready;
    unsigned long window = 0;
    PromptResult result = PromptResult::Cancelled;
    bool operator==(const PromptReport&) const = default;
};
std::string FormatReady();
std::string FormatWindow(unsigned long window);
std::string FormatResult(PromptResult result);
std::optional<PromptReport> ParsePromptReport(std::string_view line);

// A stop message of the program's own (its number) and the names it is about.
struct StopMessage {
    int number = kFirstMessage;  // 1 to 5: the player's MessageM1 to MessageM5
    std::string group;           // "" for none
    std::string clip;            // "" for none
    bool operator==(const StopMessage&) const = default;
};

// The video child's "held M<n> CLIPHEX" (the group is not part of it). Nothing to format
// when the clip name is longer than kMaxClipName or has a control character.
std::optional<std::string> FormatHeld(int number, std::string_view clip);
std::optional<StopMessage> ParseHeld(std::string_view line);

// CINELUME_MESSAGE's value, "M<n> GROUPHEX CLIPHEX", without a line end.
std::string FormatMessage(const StopMessage& message);
std::optional<StopMessage> ParseMessage(std::string_view value);

// Splits what a child writes into lines of at most kMaxLine bytes; a longer line is dropped
// whole, and so is an unterminated tail at the end. The buffer is fixed and wiped as it goes.
class LineReader {
public:
    LineReader() = default;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader() { Reset(); }
    // Feeds bytes; calls onLine for every complete line (without its newline).
    template <typename F>
    void Feed(const char* data, std::size_t size, F&& onLine) {
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') {
                if (!overlong_) onLine(std::string_view(buffer_, length_));
                Reset();
            } else if (!overlong_ && length_ < kMaxLine) {
                buffer_[length_++] = data[i];
            } else {
                Reset();
                overlong_ = true;
            }
        }
    }
    // Forgets a partial line.
    void Reset();

private:
    char buffer_[kMaxLine] = {};
    std::size_t length_ = 0;
    bool overlong_ = false;
};

}  // namespace cl::protocol
