// Where the locker puts its stage among the RandR monitors a client may define: always on the
// screen, so that the prompt in it can be seen.
#include <gtest/gtest.h>

#include "locker/x_cover.h"

namespace cl::lock {
namespace {

constexpr Area kScreen{0, 0, 1280, 800};

struct Case {
    // Also becomes the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    std::vector<Monitor> monitors;
    Area stage;
};

class StageAreaTest : public ::testing::TestWithParam<Case> {};

TEST_P(StageAreaTest, IsOnTheScreen) {
    const Area stage = StageArea(GetParam().monitors, kScreen);
    EXPECT_EQ(stage, GetParam().stage) << stage.x << "," << stage.y << " " << stage.width << "x" << stage.height;
}

const Monitor kLeft{{0, 0, 640, 800}};
const Monitor kRight{{640, 0, 640, 800}};
// Starts at x = 1280, the first column past the screen, as kBelow starts at the first row past it:
// both touch an edge but share no pixel with the screen.
const Monitor kBeside{{1280, 0, 640, 800}};
const Monitor kBelow{{0, 800, 1280, 800}};
const Monitor kFarAway{{-5000, -5000, 640, 480}};

// Primary and PrimaryOutput each take over the area alone and set one flag, so a monitor never
// carries both here.
Monitor Primary(Monitor monitor) { return {monitor.area, true, false}; }
Monitor PrimaryOutput(Monitor monitor) { return {monitor.area, false, true}; }

// The order of choice is the marked primary, the primary output's monitor, then the first listed,
// counting only monitors that overlap the screen. The choice is then cut to the screen: 1280 x 800
// at 640,400 leaves 640 x 400.
INSTANTIATE_TEST_SUITE_P(
    Monitors, StageAreaTest,
    ::testing::Values(Case{"NoMonitorTheWholeScreen", {}, kScreen},
                      Case{"TheOnlyMonitor", {{kScreen}}, kScreen},
                      Case{"TheMarkedPrimary", {kLeft, Primary(kRight)}, kRight.area},
                      Case{"ThePrimaryOutputsMonitor", {kLeft, PrimaryOutput(kRight)}, kRight.area},
                      Case{"MarkedBeforeOutput", {PrimaryOutput(kLeft), Primary(kRight)}, kRight.area},
                      Case{"ElseTheFirst", {kRight, kLeft}, kRight.area},
                      Case{"APrimaryBesideTheScreenIsPassedOver", {Primary(kBeside), kLeft}, kLeft.area},
                      Case{"AFirstBesideTheScreenIsPassedOver", {kBeside, kBelow, kRight}, kRight.area},
                      Case{"AnEdgeIsNotOnTheScreen", {Primary(kBelow), kFarAway}, kScreen},
                      Case{"OnlyMonitorsOffTheScreenTheWholeScreen", {Primary(kBeside), kBelow, kFarAway}, kScreen},
                      Case{"OnlyItsPartOnTheScreen", {Primary({{640, 400, 1280, 800}})}, Area{640, 400, 640, 400}},
                      Case{"AMonitorLargerThanTheScreen", {{{-100, -100, 2000, 2000}}}, kScreen}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cl::lock
