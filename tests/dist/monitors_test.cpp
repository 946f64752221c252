// Two monitors side by side: the saver covers the whole desktop in black and centres the clip
// on the primary monitor.
//
// Xvfb cannot show this: with +xinerama it stacks its screens at 0,0, and Qt 6.4 takes its
// screens from RandR only (a Xinerama-only server is one big screen to it). Xorg with the
// dummy driver has RandR 1.5, whose monitors Qt turns into screens, as on a real desktop.
#include "dist/saver_support.h"
#include "dist/x_server.h"
#include "support/child_process.h"
#include "support/test_clips.h"
#include "support/wait.h"
#include "support/x_tools.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace cl::test {
namespace {

constexpr char kXorgConfig[] = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1600x600" 60.0 1600 1640 1680 1720 600 603 606 610
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1600x600"
    Virtual 1600 600
  EndSubSection
EndSection
)";

struct Layout {
    const char* name;
    bool primaryOnTheRight;
};

class MonitorsTest : public ::testing::TestWithParam<Layout> {};

TEST_P(MonitorsTest, SaverCoversBothAndCentresTheClipOnThePrimary) {
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/xorg/modules/drivers/dummy_drv.so")) ||
        QStandardPaths::findExecutable(QStringLiteral("Xorg")).isEmpty())
        GTEST_SKIP() << "Xorg with the dummy driver is not installed (xserver-xorg-core, "
                        "xserver-xorg-video-dummy: scripts/install-deps.sh --test)";
    QTemporaryDir scratch;
    QFile config(scratch.filePath(QStringLiteral("xorg.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(kXorgConfig);
    config.close();
    // A white root shows any part of the desktop the saver leaves uncovered.
    std::unique_ptr<XServer> server;
    try {
        server = std::make_unique<XServer>(
            QStringLiteral("Xorg"),
            QStringList{QStringLiteral("-config"), config.fileName(), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-novtswitch"), QStringLiteral("-sharevts"), QStringLiteral("-wr"),
                        QStringLiteral("-logfile"), scratch.filePath(QStringLiteral("Xorg.log"))});
    } catch (const std::exception&) {
        // Xorg runs for root only, unless xserver-xorg-legacy lets users start it.
        GTEST_SKIP() << "Xorg with the dummy driver did not start";
    }
    const QProcessEnvironment environment = server->Environment();

    // Two monitors of 800 x 600; the primary is the one holding the primary output.
    const bool right = GetParam().primaryOnTheRight;
    const QString left = QStringLiteral("800/203x600/152+0+0");
    const QString rightGeometry = QStringLiteral("800/203x600/152+800+0");
    ASSERT_EQ(RunTool(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("LEFT"), left,
                                                 right ? QStringLiteral("none") : QStringLiteral("DUMMY0")},
                      environment)
                  .exitCode,
              0);
    ASSERT_EQ(RunTool(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("RIGHT"), rightGeometry,
                                                 right ? QStringLiteral("DUMMY0") : QStringLiteral("none")},
                      environment)
                  .exitCode,
              0);
    const QStringList screens =
        QString::fromLocal8Bit(RunTool(QStringLiteral(CL_PROBE_BINARY), {QStringLiteral("screens")}, environment).output)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(screens.size(), 2) << screens.join(QLatin1Char('|')).toStdString();
    const QRect primary(right ? 800 : 0, 0, 800, 600);
    ASSERT_TRUE(screens.first().startsWith(right ? QStringLiteral("RIGHT 800 0 800 600") : QStringLiteral("LEFT 0 0 800 600")))
        << screens.join(QLatin1Char('|')).toStdString();

    ASSERT_TRUE(Near(Screenshot(QStringLiteral("root"), environment).pixel(1500, 500), Qt::white, 40))
        << "the bare desktop is not white";

    InstalledSaver saver;
    saver.PrepareGroup({MakeClip({QStringLiteral("twin.avi"), 320, 240, 10.0, 25, QStringLiteral("red")})});
    ChildProcess process;
    ASSERT_TRUE(process.Start(saver.Program(), {QStringLiteral("/s")}, environment));

    const QRect clip(primary.center().x() + 1 - 160, primary.center().y() + 1 - 120, 320, 240);
    QImage shot;
    ASSERT_TRUE(WaitUntil([&] {
        shot = Screenshot(QStringLiteral("root"), environment);
        return !process.Running() || (shot.width() == 1600 && Near(shot.pixel(clip.center()), Qt::red, 40));
    }, 20000)) << "no red clip at the centre of the primary monitor";
    ASSERT_EQ(shot.size(), QSize(1600, 600));

    // Every pixel outside the clip is black, on both monitors; the clip is where it belongs
    // (a margin of 2 pixels for its scaled edges).
    int wrongOutside = 0;
    int wrongInside = 0;
    for (int y = 0; y < shot.height(); y += 4) {
        for (int x = 0; x < shot.width(); x += 4) {
            const QPoint p(x, y);
            if (clip.adjusted(2, 2, -2, -2).contains(p))
                wrongInside += !Near(shot.pixel(p), Qt::red, 40);
            else if (!clip.adjusted(-2, -2, 2, 2).contains(p))
                wrongOutside += !Near(shot.pixel(p), Qt::black, 40);
        }
    }
    EXPECT_EQ(wrongOutside, 0);
    EXPECT_EQ(wrongInside, 0);

    process.End(15000);
}

INSTANTIATE_TEST_SUITE_P(TwoMonitors, MonitorsTest,
                         ::testing::Values(Layout{"PrimaryLeft", false}, Layout{"PrimaryRight", true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cl::test
