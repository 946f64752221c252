// The window id a host gives in XSCREENSAVER_WINDOW: the forms it may take and what is none.

#include <gtest/gtest.h>

#include "platform/host_window.h"

namespace cl {
namespace {

TEST(ParseWindowIdTest, DecimalOrHexIdsAndNothingElse) {
    const struct {
        const char* text;
        std::optional<quint32> id;
    } cases[] = {
        {"4194349", 4194349u},  {"0x40002d", 0x40002du}, {"0X40002D", 0x40002du}, {" 123\n", 123u},
        {"4294967295", 0xffffffffu},
        {"", std::nullopt},     {"0", std::nullopt},     {"0x0", std::nullopt},   {"0x", std::nullopt},
        {"-5", std::nullopt},   {"+5", std::nullopt},    {"12 34", std::nullopt}, {"0x1g", std::nullopt},
        {"1e3", std::nullopt},  {"4294967296", std::nullopt}, {"abc", std::nullopt}, {"40002d", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseWindowId(QByteArray(c.text)), c.id);
    }
}

}  // namespace
}  // namespace cl
