// cinelume-lock on a screen of two RandR monitors, without a window manager: the cover spans
// the root window, the stage is the primary monitor, the prompt gets input in the stage's
// coordinates, and the cover follows the root window when its size changes.
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/x_tools.h"
#include "locker/locker_harness.h"
#include "locker/x_attacker.h"
#include "support/wait.h"

namespace cl::test {
namespace {

TEST(LockerScreens, TheStageIsThePrimaryMonitorAndTheCoverTheWholeRoot) {
    XAttacker attacker;
    ASSERT_TRUE(attacker.Ok());
    // Two monitors of 640 x 800 side by side; the right one holds the primary output.
    ToolOutput(QStringLiteral("xrandr"), {"--setmonitor", "LEFT", "640/169x800/212+0+0", "none"});
    ToolOutput(QStringLiteral("xrandr"), {"--setmonitor", "RIGHT", "640/169x800/212+640+0", "screen"});
    ToolOutput(QStringLiteral("xrandr"), {"--output", "screen", "--primary"});
    ASSERT_TRUE(ToolOutput(QStringLiteral("xrandr"), {"--listmonitors"}).contains("RIGHT"));

    LockerRun locker;
    locker.Start({QStringLiteral("--no-motion-ends")});
    ASSERT_TRUE(locker.WaitForEvents(QStringLiteral("video"), QStringLiteral("start"), 1)) << locker.Errors().toStdString();
    EXPECT_TRUE(attacker.CoverWholeAndOnTop());
    EXPECT_EQ(attacker.Stage(), QRect(640, 0, 640, 800));
    EXPECT_TRUE(WaitUntil([&] { return attacker.Pixel({960, 400}) == 0xff0000ff; })) << "no video on the primary";
    EXPECT_EQ(attacker.Pixel({320, 400}), 0xff000000) << "the other monitor is not black";

    // The first click asks for the password; the next reaches the prompt at stage coordinates.
    ToolOutput(QStringLiteral("xdotool"), {"mousemove", "700", "100", "click", "1"});
    ASSERT_TRUE(locker.WaitForEvents(QStringLiteral("prompt"), QStringLiteral("start"), 1));
    ToolOutput(QStringLiteral("xdotool"), {"click", "1"});
    ASSERT_TRUE(locker.WaitForEvents(QStringLiteral("prompt"), QStringLiteral("button"), 1));
    EXPECT_EQ(locker.Events(QStringLiteral("prompt"), QStringLiteral("button")).first().detail, QStringLiteral("1 60 100"));
    PressKey(QStringLiteral("Escape"));

    // A smaller root window (Xvfb can only shrink): the cover follows it.
    ToolOutput(QStringLiteral("xrandr"), {"--fb", "1024x768"});
    EXPECT_TRUE(WaitUntil([&] { return attacker.CoverWholeAndOnTop(); })) << "the cover did not follow the root window";
    ASSERT_TRUE(locker.Running()) << locker.Errors().toStdString();
}

}  // namespace
}  // namespace cl::test
