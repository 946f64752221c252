// The saver as a display hack inside another program's window (XSCREENSAVER_WINDOW, as
// XScreenSaver and xsecurelock give it): the real module as a child process playing into a
// window of the test process, under Xvfb.

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <gtest/gtest.h>

#include "app/frm_video.h"
#include "app/hosted_messages.h"
#include "support/child_process.h"
#include "support/x_tools.h"
#include "support/test_clips.h"
#include "support/wait.h"

namespace cl::test {
namespace {

const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

// The caller owns the window. It bypasses the window manager, so that it stands exactly at the
// given geometry without a frame.
QWidget* MakeColouredWindow(QRect geometry, QColor colour) {
    auto* window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setGeometry(geometry);
    window->show();
    // A window is on the screen only once it is exposed; a screenshot taken earlier could miss it.
    EXPECT_TRUE(WaitUntil([&] { return window->windowHandle() != nullptr && window->windowHandle()->isExposed(); }));
    return window;
}

// Fixture with a white desktop window, a grey host window above it, and the saver as a child
// process told to draw into the host. Tests write the playlists, call StartHosted and judge by
// screenshots, the child's log and its exit status.
class HostedRunTest : public ::testing::Test {
protected:
    HostedRunTest() {
        // A white desktop behind the host's window shows that nothing of the saver covers it.
        desktop.reset(MakeColouredWindow(QRect(0, 0, 1024, 768), kWhite));
        host.reset(MakeColouredWindow(kHostRect, Qt::darkGray));
        // Parks the pointer outside the host, which begins at 200, 150.
        MovePointer(5, 5);
    }
    ~HostedRunTest() override {
        // A test that failed halfway leaves its child running; it must not draw over the next
        // test's windows.
        if (saver.Running()) ::kill(static_cast<pid_t>(saver.Pid()), SIGKILL);
        qunsetenv("XSCREENSAVER_WINDOW");
    }

    void StartHosted(const QByteArray& id = {}) {
        // The child inherits the variable from this process. Without an id it gets the host's
        // window number in decimal, so an empty value cannot be tried through here.
        qputenv("XSCREENSAVER_WINDOW", id.isEmpty() ? QByteArray::number(host->winId()) : id);
        saver.Start();
        // Removed at once, so that nothing started later by the test process takes itself for
        // hosted.
        qunsetenv("XSCREENSAVER_WINDOW");
    }
    // Whether some pixel inside the host's window shows the colour.
    bool SomewhereInHost(QColor colour) {
        return WaitUntil([&] {
            // A new screenshot for each try, cut to the host's area so that the white desktop
            // around it cannot match.
            const QImage shot = Screenshot().copy(kHostRect);
            // Each second row is enough for text and halves the work: 150 rows of 400 pixels.
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); ++x)
                    if (Near(shot.pixel(x, y), colour, 30)) return true;
            return false;
        });
    }
    bool HostShows(QPoint inHost, QColor colour, int timeoutMs = 10000) {
        // Points count from the host's corner: {200, 150} is the middle of the host and lies at
        // 400, 300 on the screen.
        return WaitUntil([&] { return Near(Screenshot().pixel(kHostRect.topLeft() + inHost), colour); }, timeoutMs);
    }
    void ExpectEndsOnSigterm() {
        ::kill(static_cast<pid_t>(saver.Pid()), SIGTERM);
        ASSERT_TRUE(saver.WaitForExit(5000));
        // A process that leaves SIGTERM to its default action is killed by the signal; a normal
        // exit with status 0 shows that the saver handled it.
        EXPECT_FALSE(saver.Crashed());
        EXPECT_EQ(saver.ExitCode(), 0) << saver.Log();
    }

    static constexpr QRect kHostRect{200, 150, 400, 300};
    std::unique_ptr<QWidget> desktop;
    std::unique_ptr<QWidget> host;
    // Declared after the windows and so destroyed before them.
    ModuleProcess saver;
};

QString SmallRedClip() {
    return MakeClip({.name = "hosted_red_160x120.avi", .width = 160, .height = 120, .seconds = 2.0, .color = "red"});
}

TEST_F(HostedRunTest, WindowModePlaysCentredInTheHostAndInputEndsNothing) {
    saver.WriteGroup({SmallRedClip()}, "Window", "[PROTECT]\nPW=1\n[PASSWORD]\nPword=x\n");
    StartHosted();
    ASSERT_TRUE(HostShows({200, 150}, kRed)) << saver.Log();
    const QImage screen = Screenshot();
    EXPECT_TRUE(Near(screen.pixel(kHostRect.topLeft() + QPoint(5, 5)), Qt::black)) << "the host's window is the screen";
    EXPECT_TRUE(Near(screen.pixel(20, 20), kWhite)) << "nothing outside the host's window is covered";
    // 160 x 120 centred in 400 x 300 covers x from 120 to 279. The point at 115 is five pixels
    // left of it, so it would be red if the picture were enlarged.
    EXPECT_TRUE(Near(screen.pixel(kHostRect.topLeft() + QPoint(200 - 85, 150)), Qt::black)) << "at its own size";
    // Input belongs to the host: nothing ends the saver, and no password is asked for.
    MovePointer(300, 300);
    PressKey("a");
    ToolOutput(QStringLiteral("xdotool"), {"click", "1"});
    // Waits the whole second, since only time can show that the input did not end the run.
    EXPECT_FALSE(WaitUntil([&] { return !saver.Running(); }, 1000));
    EXPECT_TRUE(VisibleWindowsNamed("^Cinelume$").isEmpty()) << "no password dialog";
    ExpectEndsOnSigterm();
}

TEST_F(HostedRunTest, TheLowResolutionModeFillsTheHostAndFollowsItsSize) {
    saver.WriteGroup({SmallRedClip()}, "240 Line Fullscreen");
    StartHosted();
    // Points ten pixels inside two opposite corners: a picture at its own size would reach
    // neither.
    ASSERT_TRUE(HostShows({10, 10}, kRed)) << saver.Log();
    EXPECT_TRUE(HostShows({390, 290}, kRed));
    EXPECT_TRUE(Near(Screenshot().pixel(20, 20), kWhite));
    // At 200 x 150 the point 190, 140 is just inside the new corner, while 300, 250 was in the old
    // area and must show the desktop again.
    host->resize(200, 150);
    EXPECT_TRUE(WaitUntil([&] { return Near(Screenshot().pixel(kHostRect.topLeft() + QPoint(190, 140)), kRed); }));
    EXPECT_TRUE(WaitUntil([&] { return Near(Screenshot().pixel(kHostRect.topLeft() + QPoint(300, 250)), kWhite); }))
        << "nothing beyond the host";
    ExpectEndsOnSigterm();
}

TEST_F(HostedRunTest, TheBackupNoticeShowsInsideTheHostOverTheLowResolutionPicture) {
    // This path is never created, so the group's first clip fails and the run turns to
    // vidback.dat.
    saver.WriteGroup({saver.dir.FilePath(QStringLiteral("gone.avi"))}, "240 Line Fullscreen");
    saver.WritePlaylist(QStringLiteral("vidback.dat"), {SmallRedClip()});
    StartHosted();
    // At its own size the picture would end at row 209; red at row 250 shows that the backup clip
    // fills the host too.
    ASSERT_TRUE(HostShows({200, 250}, kRed)) << saver.Log();
    EXPECT_TRUE(SomewhereInHost(QColor(255, 255, 0))) << "the yellow notice";
    ExpectEndsOnSigterm();
}

TEST_F(HostedRunTest, AStopMessageStaysInTheHostUntilTheHostEndsTheRun) {
    StartHosted();  // no group at all
    // The message also goes to the child's log, which tells that it is up before the screen is
    // looked at.
    ASSERT_TRUE(WaitUntil([&] { return QByteArray::fromStdString(saver.Log()).contains("You must select videos"); }))
        << saver.Log();
    EXPECT_TRUE(VisibleWindowsNamed("^Cinelume Screen Saver$").isEmpty()) << "no box to answer";
    // The host itself is grey and the search stays inside it, so white can come only from the
    // text.
    EXPECT_TRUE(SomewhereInHost(kWhite)) << "the message's text is drawn in the host";
    // xsecurelock's reset as its prompt closes neither ends the run nor takes the message away.
    ASSERT_EQ(::kill(static_cast<pid_t>(saver.Pid()), SIGUSR1), 0);
    // The default action of SIGUSR1 ends a process, so surviving it means that the saver handles
    // the signal.
    EXPECT_FALSE(WaitUntil([&] { return !saver.Running(); }, 1000)) << saver.Log();
    EXPECT_TRUE(SomewhereInHost(kWhite));
    ExpectEndsOnSigterm();
}

TEST_F(HostedRunTest, TheHostsResetStartsTheGroupAgainFromItsFirstClip) {
    const QString first = MakeClip({.name = "hosted_first_red.avi", .width = 160, .height = 120, .seconds = 1.0, .color = "red"});
    // Thirty seconds of blue outlast the ten that HostShows waits, so red after the signal comes
    // from the restart and not from the list beginning again by itself.
    const QString second = MakeClip({.name = "hosted_second_blue.avi", .width = 160, .height = 120, .seconds = 30.0, .color = "blue"});
    saver.WriteGroup({first, second});
    StartHosted();
    ASSERT_TRUE(HostShows({200, 150}, kRed)) << saver.Log();
    ASSERT_TRUE(HostShows({200, 150}, Qt::blue)) << saver.Log();
    ASSERT_EQ(::kill(static_cast<pid_t>(saver.Pid()), SIGUSR1), 0);
    EXPECT_TRUE(HostShows({200, 150}, kRed)) << "the first clip again: " << saver.Log();
    EXPECT_TRUE(saver.Running());
    ExpectEndsOnSigterm();
}

TEST_F(HostedRunTest, ARunSaysNothingOfTheDecodersItTriesUnlessAskedTo) {
    // An H.264 clip: for it libmpv tries hardware decoders (for MJPEG none), and their drivers'
    // loaders are what printed on a machine without those drivers.
    saver.WriteGroup({MakeClip({.name = "hosted_red_h264.mp4", .width = 160, .height = 120, .seconds = 2.0, .color = "red"})});
    const struct {
        const char* debug;  // CINELUME_DEBUG, or unset
        bool tells;
    } cases[] = {{nullptr, false}, {"0", false}, {"1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.debug ? c.debug : "unset");
        // The new window is made before the old one is destroyed, so each run draws into a fresh
        // grey host.
        host.reset(MakeColouredWindow(kHostRect, Qt::darkGray));  // nothing red of the last run
        if (c.debug) qputenv("CINELUME_DEBUG", c.debug);
        StartHosted();
        qunsetenv("CINELUME_DEBUG");
        ASSERT_TRUE(HostShows({200, 150}, kRed)) << saver.Log();
        // Read only once the red picture shows, when the decoder has already been chosen.
        const QByteArray log = QByteArray::fromStdString(saver.Log());
        if (c.tells) {
            // This case gives the other two their weight: the clip does make libmpv look for
            // hardware decoders, so their silence is no accident.
            EXPECT_TRUE(log.contains("[vd] Looking at hwdec")) << log.toStdString();
        } else {
            for (const char* line : {"libcuda", "VDPAU", "[vd]", "[ffmpeg]"}) EXPECT_FALSE(log.contains(line)) << log.toStdString();
        }
        ExpectEndsOnSigterm();
    }
}

TEST_F(HostedRunTest, TheHostsWindowGoingAwayEndsTheRunWithoutAnXError) {
    // Hosts take their window away as they end the saver, with or without a SIGTERM first.
    const struct {
        bool signal;
        // The exit status tells the two apart: 1 for a window lost without notice, 0 when the host
        // asked for the end.
        int status;
        const char* says;
    } cases[] = {{false, 1, "the host's window went away"}, {true, 0, ""}};
    saver.WriteGroup({SmallRedClip()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal ? "with SIGTERM" : "window alone");
        host.reset(MakeColouredWindow(kHostRect, Qt::darkGray));
        StartHosted();
        ASSERT_TRUE(HostShows({200, 150}, kRed)) << saver.Log();
        // Destroys the window the saver draws into while it is playing.
        host.reset();
        QApplication::sync();  // the window is gone on the server before the signal comes
        if (c.signal) ::kill(static_cast<pid_t>(saver.Pid()), SIGTERM);
        ASSERT_TRUE(saver.WaitForExit(10000));
        EXPECT_FALSE(saver.Crashed());
        EXPECT_EQ(saver.ExitCode(), c.status) << saver.Log();
        EXPECT_TRUE(QByteArray::fromStdString(saver.Log()).contains(c.says)) << saver.Log();
        // Xlib's default error handler also exits with status 1, so the status alone could not
        // tell an orderly end from an X error.
        EXPECT_FALSE(QByteArray::fromStdString(saver.Log()).contains("X Error")) << saver.Log();
    }
}

TEST_F(HostedRunTest, AWindowIdThatNamesNoWindowEndsWithStatusOne) {
    auto gone = std::make_unique<QWidget>();
    // winId creates the native window, so this number did name a window until the reset below.
    const QByteArray goneId = QByteArray::number(gone->winId());
    gone.reset();
    QApplication::processEvents();
    // Two kinds of failure: texts that are no number or out of range, such as 99999999999, which
    // needs more than 32 bits, and well-formed ids that name no window on the server.
    const struct {
        QByteArray value;
        const char* says;
    } cases[] = {
        {"pizza", "no window id"}, {"0", "no window id"},         {"0x", "no window id"},
        {"-5", "no window id"},    {"12 34", "no window id"},     {"0x1g", "no window id"},
        {"99999999999", "no window id"}, {goneId, "does not exist"}, {"0x7ffffff0", "does not exist"},
    };
    saver.WriteGroup({SmallRedClip()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.constData());
        StartHosted(c.value);
        ASSERT_TRUE(saver.WaitForExit(10000));
        EXPECT_EQ(saver.ExitCode(), 1);
        EXPECT_TRUE(QByteArray::fromStdString(saver.Log()).contains(c.says)) << saver.Log();
    }
}

TEST(HostedMessagesTest, TheTextStaysWhileEventsRunUntilItsWindowCloses) {
    FrmVideo window;
    HostedMessages messages;
    messages.SetWindow(&window);
    QEventLoop loop;
    bool returned = false;
    bool heldWhileEventsRan = false;
    QTimer::singleShot(0, [&] {
        // Blocks in an event loop of its own; the lines after it run only when the window has
        // closed.
        messages.Show(nullptr, MessageIcon::Stop, MessageButtons::Ok, "Cinelume Screen Saver", "line one\r\nline two");
        returned = true;
        loop.quit();
    });
    // Runs inside the message's own event loop.
    QTimer::singleShot(100, [&] {
        // Shown and not yet returned at this moment means that this timer fired while Show was
        // still waiting.
        heldWhileEventsRan = messages.Shown() && !returned;
        window.CloseWindow();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(heldWhileEventsRan) << "the message does not end by itself";
    EXPECT_TRUE(returned) << "the window's end ends the message";
}

TEST(HostedMessagesTest, WithoutAWindowTheTextGoesToStandardErrorAlone) {
    HostedMessages messages;
    // Without SetWindow there is nothing whose closing could end the message, so Show has to
    // answer Ok at once; were it to wait, this test would hang.
    EXPECT_EQ(messages.Show(nullptr, MessageIcon::Stop, MessageButtons::Ok, "Cinelume Screen Saver", "no window"),
              MessageAnswer::Ok);
    EXPECT_TRUE(messages.Shown());
}

}  // namespace
}  // namespace cl::test
