// The run mode is decided by the exact argument string.

#include <gtest/gtest.h>

#include "app/run_mode.h"

namespace cl {
namespace {

// The rows compare the joined text, not the list: upper case, a blank on either side or a second
// argument makes it differ from "/c" and gives Saver.
TEST(RunModeTest, OnlyTheExactStringConfigures) {
    const struct {
        QStringList arguments;
        RunMode mode;
    } cases[] = {
        {{"/c"}, RunMode::Configure},
        {{"/C"}, RunMode::Saver},
        {{"/c:1234"}, RunMode::Saver},
        {{}, RunMode::Saver},
        {{"/s"}, RunMode::Saver},
        {{" /c"}, RunMode::Saver},
        {{"/c "}, RunMode::Saver},
        {{"/c", "1234"}, RunMode::Saver},  // joined: "/c 1234"
        {{"-c"}, RunMode::Saver},
        {{""}, RunMode::Saver},
    };
    for (const auto& c : cases) {
        // Joining with '|' keeps the argument boundaries visible on failure: {"/c", "1234"} traces
        // as "/c|1234".
        SCOPED_TRACE(c.arguments.join('|').toStdString());
        EXPECT_EQ(RunModeFor(ArgumentString(c.arguments)), c.mode);
    }
}

TEST(RunModeTest, ArgumentsAreJoinedBySingleBlanks) {
    // QString treats null and empty as equal, so either passes.
    EXPECT_EQ(ArgumentString({}), QString());
    EXPECT_EQ(ArgumentString({"/p", "42"}), QStringLiteral("/p 42"));
    // The empty argument keeps both its separators, hence two blanks before "c".
    EXPECT_EQ(ArgumentString({"a b", "", "c"}), QStringLiteral("a b  c"));
}

}  // namespace
}  // namespace cl
