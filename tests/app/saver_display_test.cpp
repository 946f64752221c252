// The real module under Xvfb: started as a child process in a temporary module directory with
// real clips, driven by X input (xdotool) and checked by screenshots and its exit.

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <csignal>
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/test_clips.h"
#include "support/wait.h"
#include "support/x_tools.h"

namespace cl::test {
namespace {

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kYellow(255, 255, 0);

QString RedClip() {
    return MakeClip({.name = "saver_red_320x240.avi", .width = 320, .height = 240, .seconds = 2.0, .color = "red"});
}

QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }

// One pixel of the screen, read in a moment (a whole screenshot takes too long to follow a
// clip change).
QColor PixelAt(QPoint point) {
    return QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixelColor(0, 0);
}

class SaverDisplayTest : public ::testing::Test {
protected:
    SaverDisplayTest() { MovePointer(50, 50); }

    // Starts the saver and waits until its clip shows in the middle of the screen.
    void StartPlaying(const QByteArray& display = "Window") {
        saver.WriteGroup({RedClip()}, display);
        saver.Start();
        ASSERT_TRUE(WaitForScreenCentre(kRed)) << saver.Log();
    }
    void ExpectEndsCleanly() {
        ASSERT_TRUE(saver.WaitForExit(5000)) << "the saver did not end";
        EXPECT_FALSE(saver.Crashed());
        EXPECT_EQ(saver.ExitCode(), 0) << saver.Log();
    }
    void ExpectStillRunning(int ms = 1000) {
        RunEventsFor(ms);  // a saver that wrongly takes this as input has ended by now
        EXPECT_TRUE(saver.Running()) << saver.Log();
    }

    ModuleProcess saver;
};

// The locker covers first, so the message waits for the input that ends the run and shows once
// the cover has gone.
TEST_F(SaverDisplayTest, MissingGroupShowsTheStopMessageAndOkEndsTheRun) {
    saver.Start();
    ASSERT_TRUE(WaitUntilAVideoChildHasEnded(saver.Pid())) << saver.Log();
    EXPECT_TRUE(VisibleWindowsNamed("^Cinelume Screen Saver$").isEmpty()) << "the message came before the input";
    PressKey("space");
    QStringList boxes;
    ASSERT_TRUE(WaitUntil([&] { return !(boxes = VisibleWindowsNamed("^Cinelume Screen Saver$")).isEmpty(); }))
        << saver.Log();
    EXPECT_EQ(VisibleWindowsOf(saver.Pid()).size(), 1) << "no saver window behind the message";
    RunTool("xdotool", {"windowfocus", "--sync", boxes.first()});
    PressKey("Return");
    ExpectEndsCleanly();
}

TEST_F(SaverDisplayTest, ClipsWithAQuoteOrALeadingDashInTheirNamesPlayInTurn) {
    // A name is only a name: a quote or a leading dash must neither keep a clip from playing
    // (which ended the saver as an early stop) nor keep the next clip from following.
    const QString quoted = saver.dir.FilePath(QStringLiteral("a\"b.avi"));
    const QString dashed = saver.dir.FilePath(QStringLiteral("-x.avi"));
    CopyClip(MakeClip({.name = "saver_red_1s.avi", .width = 320, .height = 240, .seconds = 1.0, .color = "red"}), quoted);
    CopyClip(MakeClip({.name = "saver_blue_1s.avi", .width = 320, .height = 240, .seconds = 1.0, .color = "blue"}),
             dashed);
    saver.WriteGroup({quoted, dashed});
    saver.Start();
    ASSERT_TRUE(WaitForScreenCentre(kRed)) << saver.Log();
    ASSERT_TRUE(WaitForScreenCentre(QColor(0, 0, 255))) << saver.Log();
    ASSERT_TRUE(WaitForScreenCentre(kRed)) << "the first clip comes round again";
    EXPECT_TRUE(saver.Running());
}

TEST_F(SaverDisplayTest, WindowModeShowsTheClipCentredAtItsOwnSizeOnBlack) {
    StartPlaying();
    const QImage screen = Screenshot();
    const QPoint c = Screen().center();
    const struct {
        QPoint point;
        QColor colour;
    } samples[] = {
        {c + QPoint(-150, -110), kRed}, {c + QPoint(150, 110), kRed},   {c + QPoint(-175, 0), kBlack},
        {c + QPoint(175, 0), kBlack},   {c + QPoint(0, -135), kBlack},  {c + QPoint(0, 135), kBlack},
        {QPoint(5, 5), kBlack},         {Screen().bottomRight() - QPoint(5, 5), kBlack},
    };
    for (const auto& s : samples) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(s.point.x()).arg(s.point.y()).toStdString());
        EXPECT_TRUE(Near(screen.pixel(s.point), s.colour)) << std::hex << screen.pixel(s.point);
    }
}

TEST_F(SaverDisplayTest, MoveAtTheBaselineEndsNothingAndOnePixelEndsTheSaver) {
    StartPlaying();
    MovePointer(50, 50);
    ExpectStillRunning();
    MovePointer(51, 50);
    ExpectEndsCleanly();
}

TEST_F(SaverDisplayTest, OnePixelMoveOverThePictureEndsTheSaver) {
    // The pointer rests on the clip: its moves reach libmpv's window first.
    const QPoint centre = Screen().center();
    MovePointer(centre.x(), centre.y());
    StartPlaying();
    MovePointer(centre.x(), centre.y());
    ExpectStillRunning();
    MovePointer(centre.x(), centre.y() + 1);
    ExpectEndsCleanly();
}

TEST_F(SaverDisplayTest, ShiftAloneEndsTheSaver) {
    StartPlaying();
    PressKey("shift");
    ExpectEndsCleanly();
}

TEST_F(SaverDisplayTest, FullScreenFillsTheScreenIgnoresMovesAndEndsOnEscape) {
    StartPlaying("240 Line Fullscreen");
    const QImage screen = Screenshot();
    const QRect area = Screen();
    // 4:3 enlarged to the full height, with black bars at the sides of a wider screen.
    const int half = area.height() * 4 / 3 / 2;
    for (const QPoint& p : {QPoint(area.center().x(), 3), QPoint(area.center().x(), area.bottom() - 3),
                            area.center() - QPoint(half - 10, 0), area.center() + QPoint(half - 10, 0)})
        EXPECT_TRUE(Near(screen.pixel(p), kRed)) << p.x() << "," << p.y();
    if (half + 10 < area.width() / 2) {
        EXPECT_TRUE(Near(screen.pixel(area.center() - QPoint(half + 10, 0)), kBlack));
    }

    MovePointer(90, 120);
    ExpectStillRunning();
    PressKey("Escape");
    ExpectEndsCleanly();
}

TEST_F(SaverDisplayTest, ClipsFollowOneAnotherInBothDisplayModes) {
    const QString blue =
        MakeClip({.name = "saver_blue_200x150.avi", .width = 200, .height = 150, .seconds = 1.0, .color = "blue"});
    for (const QByteArray& display : {QByteArray("Window"), QByteArray("240 Line Fullscreen")}) {
        SCOPED_TRACE(display.constData());
        ModuleProcess run;
        run.WriteGroup({RedClip(), blue}, display);
        run.Start();
        EXPECT_TRUE(WaitForScreenCentre(kRed)) << run.Log();
        EXPECT_TRUE(WaitForScreenCentre(QColor(0, 0, 255)));
        EXPECT_TRUE(WaitForScreenCentre(kRed)) << "the list starts again";
        EXPECT_TRUE(run.Running());
    }
}

TEST_F(SaverDisplayTest, TheOtherContainersPlayAsAviClipsDoInBothDisplayModes) {
    const QPoint nearTheTop(Screen().center().x(), 3);
    for (const char* name : {"saver_red_320x240.mkv", "saver_red_320x240.webm"}) {
        const QString clip = MakeClip({.name = name, .width = 320, .height = 240, .seconds = 10.0, .color = "red"});
        for (const QByteArray& display : {QByteArray("Window"), QByteArray("240 Line Fullscreen")}) {
            SCOPED_TRACE(std::string(name) + " " + display.constData());
            ModuleProcess run;
            run.WriteGroup({clip}, display);
            ASSERT_TRUE(run.Start());
            ASSERT_TRUE(WaitForScreenCentre(kRed)) << run.Log();
            // Centred at its own size in a window; enlarged to the screen's height in full screen.
            const QColor top = display == "Window" ? kBlack : kRed;
            EXPECT_TRUE(WaitUntil([&] { return Near(PixelAt(nearTheTop).rgb(), top); })) << run.Log();
            EXPECT_TRUE(run.Running());
        }
    }
}

TEST_F(SaverDisplayTest, BackupNoticeShowsAtTheTopWhenTheGroupsFirstClipIsMissing) {
    saver.WriteGroup({saver.dir.FilePath("gone.avi")});
    saver.WritePlaylist("vidback.dat", {RedClip()});
    saver.Start();
    ASSERT_TRUE(WaitForScreenCentre(kRed)) << saver.Log();
    const QImage top = Screenshot().copy(0, 0, Screen().width(), 60);
    bool yellow = false;
    for (int y = 0; y < top.height() && !yellow; ++y)
        for (int x = 0; x < top.width() && !yellow; ++x) yellow = Near(top.pixel(x, y), kYellow, 80);
    EXPECT_TRUE(yellow) << "the notice is not on the screen";
}

TEST_F(SaverDisplayTest, BetweenClipsNoFrameShowsAtAnotherClipsSizeOrPlace) {
    // In full-screen mode an .avi fills the screen's height and a .mov plays centred at its own
    // size: the screen is watched through the changes, a pixel at a time, from the first frame.
    const QColor blue(0, 0, 255);
    saver.WriteGroup({MakeClip({.name = "saver_red_1s.avi", .width = 320, .height = 240, .seconds = 1.0,
                                .color = "red"}),
                      MakeClip({.name = "saver_blue_240x180.mov", .width = 240, .height = 180, .seconds = 1.0,
                                .color = "blue"})},
                     "240 Line Fullscreen");
    const QRect screen = Screen();
    const QRect mov(screen.center() - QPoint(120, 90), QSize(240, 180));
    const int aviWidth = screen.height() * 4 / 3;
    const QRect avi((screen.width() - aviWidth) / 2, 0, aviWidth, screen.height());
    struct Watch {
        const char* where;
        QPoint point;
        QList<QColor> never;
    };
    const Watch watches[] = {
        {"in the .avi's picture, outside the .mov's", {mov.left() - 40, mov.center().y()}, {blue}},
        {"at the screen's corner, outside both", {avi.left() / 2, 8}, {blue, kRed}},
    };
    ASSERT_GT(avi.left(), 16) << "the screen must be wider than 4:3";
    saver.Start();
    int changes = 0;
    QColor last;
    const bool watched = WaitUntil(
        [&] {
            for (const Watch& watch : watches) {
                const QColor seen = PixelAt(watch.point);
                for (const QColor& wrong : watch.never)
                    EXPECT_FALSE(Near(seen.rgb(), wrong)) << watch.where << " showed " << seen.name().toStdString();
            }
            const QColor centre = PixelAt(mov.center());
            for (const QColor& clip : {kRed, blue}) {
                if (Near(centre.rgb(), clip) && clip != last) {
                    last = clip;
                    ++changes;
                }
            }
            return changes >= 4 || HasFailure() || !saver.Running();
        },
        15000);
    EXPECT_TRUE(watched) << "saw " << changes << " clips; " << saver.Log();
    EXPECT_TRUE(saver.Running());
}

TEST_F(SaverDisplayTest, ASleepingDisplayHoldsTheClipTheSequenceGoesOnAndInputStillEnds) {
    // The display's DPMS state comes through libXext's calls, answered from a file (Xvfb has
    // no DPMS): the real saver asks it as it would ask the X server.
    const QString power = saver.dir.FilePath(QStringLiteral("dpms"));
    const auto setPower = [&](const QByteArray& level) {
        QFile file(power);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(level);
    };
    setPower("on");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CL_FAKE_DPMS_LIBRARY));
    environment.insert(QStringLiteral("CL_FAKE_DPMS_FILE"), power);
    const QColor blue(0, 0, 255);
    saver.WriteGroup({RedClip(), MakeClip({.name = "saver_blue_1s.avi", .width = 320, .height = 240,
                                           .seconds = 1.0, .color = "blue"})});
    ASSERT_TRUE(saver.Start({QStringLiteral("/s")}, environment));
    ASSERT_TRUE(WaitForScreenCentre(kRed)) << saver.Log();
    // The red clip lasts 2 s: held, it never gives way to the blue one while the display is off.
    setPower("off");
    EXPECT_FALSE(WaitForScreenCentre(blue, 3000)) << "the clip went on while the display was off";
    EXPECT_TRUE(saver.Running()) << saver.Log();
    setPower("on");
    ASSERT_TRUE(WaitForScreenCentre(blue)) << "the sequence did not go on: " << saver.Log();

    setPower("standby");
    RunEventsFor(800);
    PressKey("shift");
    ExpectEndsCleanly();
}

TEST_F(SaverDisplayTest, SecondSaverExitsAtOnceWithoutAWindow) {
    StartPlaying();
    for (const QString& argument : {QStringLiteral("/s"), QStringLiteral("/c")}) {
        ChildProcess second;
        ASSERT_TRUE(second.Start(saver.Module(), {argument}));
        EXPECT_TRUE(second.WaitForExit(5000)) << argument.toStdString();
        EXPECT_EQ(second.ExitCode(), 0);
        QStringList others = VisibleWindowsNamed("^Cinelume$");
        for (const QString& own : VisibleWindowsOf(saver.Pid())) others.removeAll(own);
        EXPECT_TRUE(others.isEmpty()) << "no window of the second run";
    }
    EXPECT_TRUE(saver.Running());
}

TEST_F(SaverDisplayTest, ConfigureOpensTheSetupWindowAndATermSignalEndsIt) {
    saver.Start({"/c"});
    ASSERT_TRUE(WaitUntil([] { return !VisibleWindowsNamed("^Cinelume$").isEmpty(); }))
        << saver.Log();
    ASSERT_TRUE(saver.Signal(SIGTERM));
    ExpectEndsCleanly();
}

TEST_F(SaverDisplayTest, TermSignalEndsThePlayingSaver) {
    StartPlaying();
    ASSERT_TRUE(saver.Signal(SIGTERM));
    ExpectEndsCleanly();
}

}  // namespace
}  // namespace cl::test
