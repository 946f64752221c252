// The libmpv video devices (drawing into an X window, and through the render API) on real clips
// under Xvfb: opening and its errors, the end of a clip, early stops, rewinding, the frame
// size, the picture in a window and in the 240-line full-screen mode, and the input that stops
// a full-screen clip. Each test runs against both devices.

#include <QDir>
#include <QGuiApplication>
#include <QWindow>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <clocale>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display_power.h"
#include "platform/mpv_render_video_device.h"
#include "platform/mpv_video_device.h"
#include "platform/qt_window_handle.h"
#include "platform/video_device_factory.h"
#include "platform/window_look.h"
#include "support/test_clips.h"
#include "support/wait.h"

namespace cl {
namespace {

using test::ClipSpec;
using test::MakeClip;
using test::RunEventsFor;
using test::WaitUntil;

// A clip or other file made with ffmpeg from arguments of our own (audio only, a still).
QString MakeWithFfmpeg(const QString& name, const QStringList& args) {
    const QString path = QDir(QStringLiteral(CL_CLIP_CACHE)).filePath(name);
    if (QFileInfo::exists(path)) return path;
    QDir().mkpath(QStringLiteral(CL_CLIP_CACHE));
    const QString temp = QStringLiteral("%1.part%2.%3").arg(path).arg(::getpid()).arg(QFileInfo(name).suffix());
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-y", "-loglevel", "error"} + args + QStringList{temp});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return QString();
    QFile::rename(temp, path);
    return path;
}

QString RedClip() { return MakeClip({.name = "red_320x240.avi", .width = 320, .height = 240, .color = "red"}); }
QString BlueClip() { return MakeClip({.name = "blue_160x120.avi", .width = 160, .height = 120, .color = "blue"}); }
QString LongGreenClip() {
    return MakeClip({.name = "green_3s.avi", .width = 320, .height = 240, .seconds = 3, .color = "lime"});
}

QColor PixelOnScreen(QPoint point) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return shot.pixelColor(point);
}

bool Near(const QColor& a, const QColor& b) {
    const int tolerance = 60;
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance &&
           std::abs(a.blue() - b.blue()) < tolerance;
}

// Waits until the screen shows colour at every point.
bool ScreenShows(const std::vector<QPoint>& points, const QColor& colour, int timeoutMs = 5000) {
    return WaitUntil(
        [&] {
            const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            for (const QPoint& p : points)
                if (!Near(shot.pixelColor(p), colour)) return false;
            return true;
        },
        timeoutMs);
}

bool RunXdotool(const QStringList& args) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

std::unique_ptr<VideoDevice> MakeDevice(VideoOutput output, int openTimeoutMs = 5000) {
    if (output == VideoOutput::Render)
        return std::make_unique<MpvRenderVideoDevice>(MpvRenderVideoDevice::Options{.openTimeoutMs = openTimeoutMs});
    return std::make_unique<MpvVideoDevice>(MpvVideoDevice::Options{.openTimeoutMs = openTimeoutMs});
}

// What both devices tell beyond the interface, asked of either.
template <typename Ask>
decltype(auto) AskDevice(VideoDevice& device, Ask ask) {
    if (auto* render = dynamic_cast<MpvRenderVideoDevice*>(&device)) return ask(*render);
    return ask(static_cast<MpvVideoDevice&>(device));
}

std::string OutputName(const ::testing::TestParamInfo<VideoOutput>& info) {
    return info.param == VideoOutput::Render ? "Render" : "X11";
}

const auto kBothDevices = ::testing::Values(VideoOutput::X11, VideoOutput::Render);

class MpvVideoDeviceTest : public ::testing::TestWithParam<VideoOutput> {
protected:
    void SetUp() override {
        device = MakeDevice(GetParam());
        QObject::connect(device.get(), &VideoDevice::Done, [this](int code) { done.push_back(code); });
    }
    void TearDown() override {
        device.reset();
        host.reset();
    }

    // A top-level black window where a clip plays, as the player's picVideo.
    QWidget* MakeHost(QRect geometry) {
        host = std::make_unique<QWidget>();
        host->setAutoFillBackground(true);
        QPalette black = host->palette();
        black.setColor(QPalette::Window, Qt::black);
        host->setPalette(black);
        host->setGeometry(geometry);
        host->show();
        EXPECT_TRUE(WaitUntil([&] { return host->isVisible(); }));
        return host.get();
    }

    // Opens path; the error also stays in openError.
    int OpenClip(const QString& path) {
        openError = device->Open(path);
        return openError;
    }
    void SetDisplayWindow(QWidget* window) { device->SetDisplayWindow(HandleOf(window)); }

    bool WaitForEnd(int timeoutMs = 8000) {
        return WaitUntil([&] { return device->Mode() == VideoDevice::kModeStopped; }, timeoutMs);
    }

    bool FullscreenShown() { return AskDevice(*device, [](auto& d) { return d.FullscreenShown(); }); }
    bool AudioOutputMissing() { return AskDevice(*device, [](auto& d) { return d.AudioOutputMissing(); }); }
    DisplayPowerWatcher& DisplayPower() {
        return AskDevice(*device, [](auto& d) -> DisplayPowerWatcher& { return d.DisplayPower(); });
    }

    std::unique_ptr<VideoDevice> device;
    std::unique_ptr<QWidget> host;
    std::vector<int> done;
    int openError = 0;
};

TEST_P(MpvVideoDeviceTest, OpenFailsForFilesThatAreNoClip) {
    QTemporaryDir dir;
    const QString audioOnly = MakeWithFfmpeg("tone_only.avi", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                                                               "-c:a", "pcm_s16le", "-f", "avi"});
    const QString still = MakeWithFfmpeg("still.png", {"-f", "lavfi", "-i", "color=c=red:size=64x64", "-frames:v", "1"});
    ASSERT_FALSE(audioOnly.isEmpty());
    ASSERT_FALSE(still.isEmpty());
    struct Case {
        const char* what;
        QString path;
        int error;
    };
    const Case cases[] = {
        {"missing file", dir.filePath("nowhere.avi"), MpvVideoDevice::kErrorFileNotFound},
        {"random bytes named .avi", test::MakeGarbageFile("garbage.avi"), MpvVideoDevice::kErrorInvalidFile},
        {"random bytes named .mov", test::MakeGarbageFile("garbage.mov"), MpvVideoDevice::kErrorInvalidFile},
        {"sound without picture", audioOnly, MpvVideoDevice::kErrorInvalidFile},
        {"still image", still, MpvVideoDevice::kErrorInvalidFile},
        {"directory", dir.path(), MpvVideoDevice::kErrorInvalidFile},
        {"empty name", QString(), MpvVideoDevice::kErrorFilenameRequired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenClip(c.path);
        EXPECT_EQ(openError, c.error);
        EXPECT_EQ(device->Mode(), VideoDevice::kModeNotOpen);
        EXPECT_EQ(device->Length(), 0);
    }
    // A failed open leaves the device usable.
    OpenClip(RedClip());
    EXPECT_EQ(openError, 0);
    EXPECT_EQ(device->Mode(), VideoDevice::kModeStopped);
}

TEST_P(MpvVideoDeviceTest, OpenFailsForUnreadableFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.avi");
    test::CopyClip(RedClip(), path);
    QFile::setPermissions(path, QFileDevice::Permissions());
    OpenClip(path);
    EXPECT_EQ(openError, MpvVideoDevice::kErrorFileRead);
    EXPECT_EQ(device->Mode(), VideoDevice::kModeNotOpen);
}

TEST_P(MpvVideoDeviceTest, OpensClipsOfEachKindWithTheirSizeAndLength) {
    const ClipSpec cases[] = {
        {.name = "red_320x240.avi", .width = 320, .height = 240, .color = "red"},
        {.name = "blue_160x120.avi", .width = 160, .height = 120, .color = "blue"},
        {.name = "tone_176x144.avi", .width = 176, .height = 144, .color = "yellow", .audio = true},
        {.name = "green_240x180.mov", .width = 240, .height = 180, .color = "lime"},
        // Upper case: the design names it an AVI clip; it plays all the same.
        {.name = "CLIP.MOV", .width = 200, .height = 150, .color = "red"},
    };
    for (const ClipSpec& spec : cases) {
        SCOPED_TRACE(spec.name.toStdString());
        OpenClip(MakeClip(spec));
        ASSERT_EQ(openError, 0);
        EXPECT_EQ(device->Mode(), VideoDevice::kModeStopped);
        EXPECT_EQ(device->Length(), 25);  // one second at 25 frames a second
        EXPECT_EQ(device->Position(), 0);
        EXPECT_EQ(device->FrameSize(), QSize(spec.width, spec.height));
        device->Close();
        EXPECT_EQ(device->Mode(), VideoDevice::kModeNotOpen);
    }
}

TEST_P(MpvVideoDeviceTest, NaturalEndReportsPositionAtLengthAndOneDoneNotice) {
    MakeHost({100, 100, 320, 240});
    SetDisplayWindow(host.get());
    OpenClip(RedClip());
    ASSERT_EQ(openError, 0);
    device->Play(PlayMode::Window, true);
    EXPECT_EQ(device->Mode(), VideoDevice::kModePlaying);
    EXPECT_TRUE(done.empty()) << "Done must come from the event loop, not from inside Play";

    ASSERT_TRUE(WaitUntil([&] { return !done.empty(); }, 8000));
    EXPECT_EQ(done, std::vector<int>{VideoDevice::kNotifySuccessful});
    EXPECT_EQ(device->Mode(), VideoDevice::kModeStopped);
    EXPECT_EQ(device->Position(), device->Length());
    RunEventsFor(300);
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(device->Position(), device->Length());

    // The player's single-clip loop: back to the first frame, play again to the end.
    device->Rewind();
    EXPECT_EQ(device->Position(), 0);
    EXPECT_EQ(device->Mode(), VideoDevice::kModeStopped);
    device->Play(PlayMode::Window, true);
    EXPECT_EQ(device->Mode(), VideoDevice::kModePlaying);
    ASSERT_TRUE(WaitUntil([&] { return done.size() == 2; }, 8000));
    EXPECT_EQ(done.back(), VideoDevice::kNotifySuccessful);
    EXPECT_EQ(device->Position(), device->Length());
}

TEST_P(MpvVideoDeviceTest, PlayWithoutNotifyEndsWithoutDone) {
    OpenClip(BlueClip());
    device->Play(PlayMode::Window, false);  // into the device's own window
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(device->Position(), device->Length());
    RunEventsFor(200);
    EXPECT_TRUE(done.empty());
}

TEST_P(MpvVideoDeviceTest, CommandThatEndsANotifyingPlayReportsIt) {
    MakeHost({0, 0, 320, 240});
    SetDisplayWindow(host.get());
    struct Case {
        const char* what;
        std::function<void()> command;
        int expectedCode;
        int expectedMode;
    };
    const QString clip = LongGreenClip();
    const Case cases[] = {
        {"Stop", [&] { device->Stop(); }, VideoDevice::kNotifyAborted, VideoDevice::kModeStopped},
        {"Close", [&] { device->Close(); }, VideoDevice::kNotifyAborted, VideoDevice::kModeNotOpen},
        {"another play", [&] { device->Play(PlayMode::Window, false); }, VideoDevice::kNotifySuperseded,
         VideoDevice::kModePlaying},
        {"another open", [&] { OpenClip(RedClip()); }, VideoDevice::kNotifySuperseded, VideoDevice::kModeStopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        done.clear();
        OpenClip(clip);
        ASSERT_EQ(openError, 0);
        device->Play(PlayMode::Window, true);
        ASSERT_TRUE(WaitUntil([&] { return device->Position() >= 5; }));
        c.command();
        EXPECT_TRUE(done.empty()) << "Done must be queued";
        EXPECT_EQ(device->Mode(), c.expectedMode);
        ASSERT_TRUE(WaitUntil([&] { return !done.empty(); }));
        EXPECT_EQ(done, std::vector<int>{c.expectedCode});
        device->Close();
    }
}

TEST_P(MpvVideoDeviceTest, StopBeforeTheEndLeavesPositionBelowLength) {
    MakeHost({0, 0, 320, 240});
    SetDisplayWindow(host.get());
    OpenClip(LongGreenClip());
    device->Play(PlayMode::Window, false);
    ASSERT_TRUE(WaitUntil([&] { return device->Position() >= 10; }));
    device->Stop();
    EXPECT_EQ(device->Mode(), VideoDevice::kModeStopped);
    const qint32 stoppedAt = device->Position();
    EXPECT_LT(stoppedAt, device->Length());
    RunEventsFor(300);
    EXPECT_EQ(device->Position(), stoppedAt);  // it stays where it stopped
    EXPECT_EQ(device->Mode(), VideoDevice::kModeStopped);
}

TEST_P(MpvVideoDeviceTest, WindowModeDrawsTheClipIntoTheDisplayWindow) {
    MakeHost({200, 150, 320, 240});
    SetDisplayWindow(host.get());
    OpenClip(RedClip());
    device->Play(PlayMode::Window, false);
    EXPECT_EQ(device->Mode(), VideoDevice::kModePlaying);
    EXPECT_TRUE(ScreenShows({{360, 270}, {205, 155}, {515, 385}}, Qt::red));
    EXPECT_TRUE(Near(PixelOnScreen({100, 100}), Qt::black));  // nothing outside the window
    ASSERT_TRUE(WaitForEnd());

    // The next clip, after a close, in the same window moved and resized to its size.
    device->Close();
    host->setGeometry(500, 400, 160, 120);
    OpenClip(BlueClip());
    ASSERT_EQ(device->FrameSize(), QSize(160, 120));
    device->Play(PlayMode::Window, false);
    EXPECT_TRUE(ScreenShows({{580, 460}, {505, 405}, {655, 515}}, Qt::blue));
    EXPECT_FALSE(FullscreenShown());
}

// A display window that counts the clicks it gets, as the player's picVideo does.
class ClickCountingWindow : public QWidget {
public:
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++clicks;
        event->accept();
    }
};

TEST_P(MpvVideoDeviceTest, ClicksOnThePictureReachTheDisplayWindow) {
    ClickCountingWindow window;
    window.setGeometry(300, 200, 320, 240);
    window.show();
    SetDisplayWindow(&window);
    OpenClip(LongGreenClip());
    device->Play(PlayMode::Window, false);
    ASSERT_TRUE(ScreenShows({{460, 320}}, Qt::green));
    ASSERT_TRUE(RunXdotool({"mousemove", "460", "320", "click", "1"}));
    EXPECT_TRUE(WaitUntil([&] { return window.clicks == 1; }));
    EXPECT_EQ(device->Mode(), VideoDevice::kModePlaying);  // only full-screen play stops on a click
    device->Close();
}

TEST_P(MpvVideoDeviceTest, AnyByteAFileNameHoldsPlays) {
    // The path reaches libmpv as one argument: quotes, blanks, a leading dash, non-ASCII and
    // what reads like a protocol or an option are all just a name.
    QTemporaryDir dir;
    const char* names[] = {"a\"b.avi", "My Clips/red clip.avi", "-x.avi", "--start=5.avi", "edl:x.avi",
                           "\xc3\xa9t\xc3\xa9 \xe2\x80\x94 clip.avi", "semi;colon,comma'quote.avi"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromUtf8(name));
        QDir().mkpath(QFileInfo(path).path());
        test::CopyClip(RedClip(), path);
        ASSERT_EQ(OpenClip(path), 0);
        device->Play(PlayMode::Window, false);
        EXPECT_EQ(device->Mode(), VideoDevice::kModePlaying);
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(device->Position(), device->Length());
        device->Close();
    }
}

class MpvVideoDeviceFailures : public ::testing::TestWithParam<VideoOutput> {};

TEST_P(MpvVideoDeviceFailures, AnOpenThatDoesNotFinishInTimeFailsAndTheDeviceGoesOn) {
    // libmpv's answer never comes in time: the open fails as "not ready" and leaves nothing
    // open, and the next open with time to spare plays.
    const std::unique_ptr<VideoDevice> hasty = MakeDevice(GetParam(), 0);
    EXPECT_EQ(hasty->Open(LongGreenClip()), MpvVideoDevice::kErrorNotReady);
    EXPECT_EQ(hasty->Mode(), VideoDevice::kModeNotOpen);
    const std::unique_ptr<VideoDevice> patient = MakeDevice(GetParam());
    EXPECT_EQ(patient->Open(RedClip()), 0);
}

TEST_P(MpvVideoDeviceFailures, ALibmpvThatCannotStartFailsEveryOpenUntilItCan) {
    // libmpv refuses to start under a numeric locale other than "C": each open then fails as
    // an internal error, nothing crashes, and the core is made at the next open that can.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C.utf8"), nullptr);
    const std::unique_ptr<VideoDevice> made = MakeDevice(GetParam());
    VideoDevice& device = *made;
    EXPECT_EQ(device.Open(RedClip()), MpvVideoDevice::kErrorInternal);
    EXPECT_EQ(device.Open(RedClip()), MpvVideoDevice::kErrorInternal);
    EXPECT_EQ(device.Mode(), VideoDevice::kModeNotOpen);
    device.Play(PlayMode::Window, true);  // commands without an open clip do nothing
    device.Rewind();
    device.Stop();
    device.Close();
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(device.Open(RedClip()), 0);
    device.Close();
}

// A listening port on the loopback that counts the connections made to it.
class CountingPort {
public:
    CountingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 64) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~CountingPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Port() const { return port_; }
    // Connections made so far (each is accepted and closed at once).
    int Connections() {
        for (int client; (client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            ::close(client);
            ++connections_;
        }
        return connections_;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    int connections_ = 0;
};

TEST_P(MpvVideoDeviceTest, AFileThatOnlyRefersToOtherMediaFailsItsOpen) {
    // Playlist, EDL, HLS and concat texts under a clip's name: libmpv would fetch the URL or
    // play the other file. A clip plays what its own file holds, or fails like any bad clip.
    CountingPort port;
    ASSERT_GT(port.Port(), 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/clip.avi").arg(port.Port());
    const QString local = RedClip();
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"edl_url.avi", "# mpv EDL v0\n" + url + "\n"},
        {"edl_local.avi", "# mpv EDL v0\n" + local + "\n"},
        {"m3u_url.avi", "#EXTM3U\n" + url + "\n"},
        {"m3u_local.mov", "#EXTM3U\n#EXTINF:1,red\n" + local + "\n"},
        {"plain_url.avi", url + "\n"},
        {"pls_url.avi", "[playlist]\nFile1=" + url + "\nNumberOfEntries=1\n"},
        {"hls_url.avi", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + url +
                            "\n#EXT-X-ENDLIST\n"},
        {"concat_url.avi", "ffconcat version 1.0\nfile " + url + "\n"},
        {"concat_local.avi", "ffconcat version 1.0\nfile " + local + "\n"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text.toUtf8());
        file.close();
        EXPECT_NE(OpenClip(path), 0);
        EXPECT_EQ(device->Mode(), VideoDevice::kModeNotOpen);
        EXPECT_EQ(device->Length(), 0);
    }
    RunEventsFor(200);
    EXPECT_EQ(port.Connections(), 0) << "no open may reach the network";
    EXPECT_EQ(OpenClip(local), 0) << "real clips still open";
}

class FullscreenTest : public MpvVideoDeviceTest {
protected:
    QRect Screen() const { return QGuiApplication::primaryScreen()->geometry(); }

    void StartFullscreen(const QString& clip) {
        OpenClip(clip);
        ASSERT_EQ(openError, 0);
        device->Play(PlayMode::Fullscreen, false);
        ASSERT_EQ(device->Mode(), VideoDevice::kModePlaying);
        // Keys go where the X server has put the focus: wait until it is the full-screen window.
        ASSERT_TRUE(WaitUntil([&] {
            const QWindow* focus = QGuiApplication::focusWindow();
            return focus != nullptr && focus->isVisible() &&
                   focus->title() == QStringLiteral("Cinelume Video") &&
                   focus->geometry() == QGuiApplication::primaryScreen()->geometry();
        }));
    }
};

TEST_P(FullscreenTest, PictureFillsTheScreenKeepingItsAspect) {
    MakeHost({0, 0, 320, 240});
    SetDisplayWindow(host.get());
    StartFullscreen(LongGreenClip());
    const QRect s = Screen();
    // A 4:3 clip on a wider screen: full height, centred, black at the sides.
    const int pictureWidth = s.height() * 4 / 3;
    const int left = (s.width() - pictureWidth) / 2;
    EXPECT_TRUE(ScreenShows({s.center(), {s.center().x(), 3}, {s.center().x(), s.height() - 4}, {left + 4, 3},
                             {left + pictureWidth - 5, s.height() - 4}},
                            Qt::green));
    if (left > 8) {
        EXPECT_TRUE(Near(PixelOnScreen({left / 2, s.height() / 2}), Qt::black));
    }
    EXPECT_TRUE(FullscreenShown());

    // Back to a window: the picture returns into the display window.
    device->Stop();
    EXPECT_FALSE(FullscreenShown());
    device->Close();
    OpenClip(RedClip());
    device->Play(PlayMode::Window, false);
    EXPECT_TRUE(ScreenShows({{160, 120}, {5, 5}, {315, 235}}, Qt::red));
    EXPECT_TRUE(Near(PixelOnScreen({s.center().x() + 200, s.center().y()}), Qt::black));
}

TEST_P(FullscreenTest, TheLookHasAtMost240LinesEnlargedWithoutSmoothing) {
    // A clip of 480 lines, its brightness climbing 4 steps a line: on the screen's 800 rows
    // smoothed it would change at every row; from 240 lines enlarged pixel by pixel, every row
    // repeats the one above it two or three times out of three or four.
    if (GetParam() == VideoOutput::X11)
        GTEST_SKIP() << "libmpv enlarges the X11 device's blocks with oversample, which mixes their edge rows";
    const QString clip = MakeWithFfmpeg("ramps_640x480.avi",
                                        {"-f", "lavfi", "-i", "color=c=black:s=640x480:r=25:d=2", "-vf",
                                         "geq=lum='16+mod(4*Y\\,200)':cb=128:cr=128", "-c:v", "mpeg4", "-q:v",
                                         "2", "-f", "avi"});
    ASSERT_FALSE(clip.isEmpty());
    StartFullscreen(clip);
    const QRect s = Screen();
    const auto repeatedRows = [&] {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        int repeated = 0;
        for (int y = 1; y < s.height(); ++y)
            repeated += shot.pixel(s.center().x(), y) == shot.pixel(s.center().x(), y - 1) ? 1 : 0;
        return repeated;
    };
    // Repeated, yet not one colour all the way down.
    EXPECT_TRUE(WaitUntil([&] {
        const int repeated = repeatedRows();
        return repeated > s.height() / 2 && repeated < s.height() * 9 / 10;
    })) << repeatedRows();
    device->Stop();
}

TEST_P(FullscreenTest, ClickEscapeOrSpaceStopsTheClipEarly) {
    const QStringList inputs[] = {
        {"key", "Escape"},
        {"key", "space"},
        {"click", "1"},
    };
    for (const QStringList& input : inputs) {
        SCOPED_TRACE(input.join(' ').toStdString());
        StartFullscreen(LongGreenClip());
        ASSERT_TRUE(ScreenShows({Screen().center()}, Qt::green));
        // On a loaded machine the X server may move the focus to the window just after the
        // first key: input goes again while the clip still plays, at most three times.
        bool stopped = false;
        for (int attempt = 0; attempt < 3 && !stopped; ++attempt) {
            ASSERT_TRUE(RunXdotool(input));
            stopped = WaitUntil([&] { return device->Mode() == VideoDevice::kModeStopped; }, 800);
        }
        ASSERT_TRUE(stopped);
        EXPECT_LT(device->Position(), device->Length());
        EXPECT_FALSE(FullscreenShown());
        device->Close();
    }
}

TEST_P(FullscreenTest, OtherInputDoesNotStopTheClip) {
    StartFullscreen(LongGreenClip());
    ASSERT_TRUE(ScreenShows({Screen().center()}, Qt::green));
    ASSERT_TRUE(RunXdotool({"key", "a"}));
    ASSERT_TRUE(RunXdotool({"key", "Return"}));
    ASSERT_TRUE(RunXdotool({"mousemove", "10", "10"}));
    RunEventsFor(300);
    EXPECT_EQ(device->Mode(), VideoDevice::kModePlaying);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(device->Position(), device->Length());
}

TEST_P(FullscreenTest, TheFullScreenStaysUpBetweenClipsUntilAPlayInAWindowOrAFailedOpen) {
    // No black flash and no new mapping between two full-screen clips; but a message that
    // follows a failed open must not be hidden under the full-screen window.
    StartFullscreen(RedClip());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(FullscreenShown()) << "the last frame stays on the screen";
    device->Stop();
    device->Close();
    EXPECT_TRUE(FullscreenShown());
    EXPECT_NE(OpenClip(QStringLiteral("/nonexistent/clip.avi")), 0);
    EXPECT_FALSE(FullscreenShown());
}

TEST_P(FullscreenTest, AKeyBetweenClipsIsInputForTheScreenUnderTheFullScreen) {
    int inputs = 0;
    QObject::connect(device.get(), &VideoDevice::InputBetweenClips, device.get(), [&] { ++inputs; });
    StartFullscreen(RedClip());
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(FullscreenShown());
    ASSERT_TRUE(RunXdotool({"key", "a"}));
    ASSERT_TRUE(WaitUntil([&] { return inputs == 1; }));
    EXPECT_FALSE(FullscreenShown());
}

// One-pixel lines, black and white in turn, in a lossless clip (the lines stay sharp).
QString StripedClip(int lines) {
    return MakeWithFfmpeg(QStringLiteral("stripes_320x%1.avi").arg(lines),
                          {"-f", "lavfi", "-i",
                           QStringLiteral("color=c=black:s=320x%1:r=25:d=2,format=yuv420p,"
                                          "geq=lum='if(mod(Y\\,2)\\,235\\,16)':cb=128:cr=128")
                               .arg(lines),
                           "-c:v", "ffv1", "-f", "avi"});
}

// The share of the screen's rows, down its middle, whose pixel is grey (two lines mixed) and
// whose pixel is black or white (a line of the clip enlarged on its own).
struct RowShares {
    double grey = 0;
    double pure = 0;
    bool black = false;
    bool white = false;
};

RowShares SharesDownTheMiddle() {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    RowShares shares;
    const int x = shot.width() / 2;
    for (int y = 0; y < shot.height(); ++y) {
        const int value = qGray(shot.pixel(x, y));
        shares.black = shares.black || value < 40;
        shares.white = shares.white || value > 215;
        if (std::abs(value - 128) < 40) shares.grey += 1.0 / shot.height();
        if (value < 40 || value > 215) shares.pure += 1.0 / shot.height();
    }
    return shares;
}

TEST_P(FullscreenTest, TheLookHasAtMost240LinesEnlargedAsBlocks) {
    // 480 lines show as 240, each of them two of the clip's mixed; 240 lines show as they are,
    // every line a block of the screen's rows. In turn, so that the look changes between clips.
    struct Case {
        const char* what;
        int lines;
        std::function<bool(const RowShares&)> shows;
    };
    const Case cases[] = {
        {"480 lines", 480, [](const RowShares& s) { return s.grey > 0.9; }},
        {"240 lines", 240, [](const RowShares& s) { return s.pure > 0.5 && s.black && s.white && s.grey < 0.5; }},
        {"480 lines again", 480, [](const RowShares& s) { return s.grey > 0.9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString clip = StripedClip(c.lines);
        ASSERT_FALSE(clip.isEmpty());
        OpenClip(clip);
        ASSERT_EQ(openError, 0);
        device->Play(PlayMode::Fullscreen, false);
        RowShares seen;
        EXPECT_TRUE(WaitUntil([&] {
            seen = SharesDownTheMiddle();
            return c.shows(seen);
        })) << "grey rows " << seen.grey << ", black or white rows " << seen.pure;
        ASSERT_TRUE(WaitForEnd());
        device->Close();
    }
}

TEST_P(FullscreenTest, BetweenFullScreenClipsTheLastFrameStaysUntilTheNextOnesFirst) {
    // The clips differ in size and in the look's filter (more than 240 lines, then fewer); no
    // black shows at the screen's centre between them.
    const QString blueLarge = MakeClip({.name = "blue_640x480.avi", .width = 640, .height = 480, .color = "blue"});
    const struct {
        QString clip;
        QColor colour;
    } clips[] = {{RedClip(), Qt::red}, {blueLarge, Qt::blue}, {RedClip(), Qt::red}, {BlueClip(), Qt::blue}};
    const QPoint centre = Screen().center();
    bool first = true;
    for (const auto& [clip, colour] : clips) {
        SCOPED_TRACE(colour.name().toStdString());
        OpenClip(clip);
        ASSERT_EQ(openError, 0);
        device->Play(PlayMode::Fullscreen, false);
        bool black = false;
        EXPECT_TRUE(WaitUntil([&] {
            const QColor seen = PixelOnScreen(centre);
            black = black || (!first && Near(seen, Qt::black));
            return Near(seen, colour);
        }));
        EXPECT_FALSE(black);
        ASSERT_TRUE(WaitForEnd());
        device->Close();
        first = false;
    }
}

TEST_P(MpvVideoDeviceTest, SoundOnOrSilentBothPlayTheClip) {
    const QString clip =
        MakeClip({.name = "tone_176x144.avi", .width = 176, .height = 144, .color = "yellow", .audio = true});
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "sound on");
        device->SetSilent(silent);
        OpenClip(clip);
        ASSERT_EQ(openError, 0);
        device->Play(PlayMode::Window, true);
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(device->Position(), device->Length());
        device->Close();
        // Without a sound device the first clip with sound finds that out once, for all.
        if (!silent && !QFileInfo::exists(QStringLiteral("/dev/snd"))) {
            EXPECT_TRUE(AudioOutputMissing());
        }
    }
}

TEST_P(MpvVideoDeviceTest, ManyOpensAndClosesInARow) {
    MakeHost({0, 0, 320, 240});
    SetDisplayWindow(host.get());
    const QString clips[] = {RedClip(), BlueClip(), LongGreenClip(),
                             MakeClip({.name = "green_240x180.mov", .width = 240, .height = 180, .color = "lime"})};
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const QString& clip = clips[i % 4];
        OpenClip(clip);
        ASSERT_EQ(openError, 0);
        device->Play(PlayMode::Window, false);
        EXPECT_EQ(device->Mode(), VideoDevice::kModePlaying);
        ASSERT_TRUE(WaitUntil([&] { return device->Position() >= 2; }));
        device->Stop();
        device->Close();
        EXPECT_EQ(device->Mode(), VideoDevice::kModeNotOpen);
    }
    OpenClip(BlueClip());
    device->Play(PlayMode::Window, false);
    EXPECT_TRUE(ScreenShows({{160, 120}}, Qt::blue));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(device->Position(), device->Length());
}

TEST_P(MpvVideoDeviceTest, APictureLargerThanItsWindowShowsItsOwnPartsAtItsOwnSize) {
    // 1600x1200, blue with a red middle of 1280x800; its display window sits in a window of the
    // screen's size (as picVideo in frmVideo), centred or at the top left: only the part inside
    // shows, at its own size, where it belongs.
    const QString clip = MakeWithFfmpeg(
        "red_middle_1600x1200.avi", {"-f", "lavfi", "-i", "color=c=blue:s=1600x1200:r=25:d=1", "-f", "lavfi", "-i",
                                     "color=c=red:s=1280x800:r=25:d=1", "-filter_complex", "[0][1]overlay=160:200[v]",
                                     "-map", "[v]", "-c:v", "mpeg4", "-q:v", "5", "-f", "avi"});
    ASSERT_FALSE(clip.isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(screen.size(), QSize(1280, 800)) << "the test's Xvfb screen";
    MakeHost(screen);
    QWidget area(host.get());
    area.setAttribute(Qt::WA_NativeWindow);
    area.show();
    SetDisplayWindow(&area);
    struct Case {
        const char* what;
        QPoint at;
        std::vector<std::pair<QPoint, QColor>> expected;  // screen point, colour
    };
    const Case cases[] = {
        {"centred", {-160, -200}, {{{4, 4}, Qt::red}, {{1275, 795}, Qt::red}, {{640, 400}, Qt::red}}},
        {"at the top left", {0, 0}, {{{100, 100}, Qt::blue}, {{200, 250}, Qt::red}, {{1275, 795}, Qt::red}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        area.setGeometry(QRect(c.at, QSize(1600, 1200)));
        OpenClip(clip);
        ASSERT_EQ(openError, 0);
        ASSERT_EQ(device->FrameSize(), QSize(1600, 1200));
        device->Play(PlayMode::Window, false);
        for (const auto& [point, colour] : c.expected) {
            EXPECT_TRUE(ScreenShows({point}, colour)) << point.x() << "," << point.y();
        }
        // Frames painted by the program are painted only where they show.
        if (const auto* canvas = area.findChild<QWidget*>(QStringLiteral("videoCanvas"))) {
            EXPECT_EQ(canvas->geometry(), QRect(-c.at, host->size()) & area.rect());
        }
        ASSERT_TRUE(WaitForEnd());
        device->Close();
    }
    SetDisplayWindow(nullptr);
}

TEST_P(MpvVideoDeviceTest, ASleepingDisplayHoldsThePlayWhichGoesOnWhenItWakes) {
    // Xvfb has no DPMS: the display counts as on. The display's state is then given by hand.
    EXPECT_EQ(QueryDisplayAsleep(), std::nullopt);
    bool asleep = false;
    DisplayPower().SetSource([&] { return std::optional<bool>(asleep); });
    MakeHost({0, 0, 320, 240});
    SetDisplayWindow(host.get());
    struct Case {
        const char* what;
        bool asleepBeforePlay;
    };
    for (const Case c : {Case{"asleep while playing", false}, Case{"asleep when the play starts", true}}) {
        SCOPED_TRACE(c.what);
        done.clear();
        asleep = c.asleepBeforePlay;
        OpenClip(LongGreenClip());
        ASSERT_EQ(openError, 0);
        device->Play(PlayMode::Window, true);
        if (!asleep) {
            ASSERT_TRUE(WaitUntil([&] { return device->Position() >= 5; }));
            asleep = true;
        }
        // Within a poll the clip stops moving; it still plays, neither ended nor stopped.
        qint32 held = -1;
        ASSERT_TRUE(WaitUntil([&] {
            const qint32 before = device->Position();
            RunEventsFor(200);
            held = device->Position();
            return held == before;
        }));
        RunEventsFor(DisplayPowerWatcher::kPollInterval * 2);
        EXPECT_EQ(device->Position(), held);
        EXPECT_LT(held, device->Length());
        EXPECT_EQ(device->Mode(), VideoDevice::kModePlaying);
        EXPECT_TRUE(done.empty());

        asleep = false;
        EXPECT_TRUE(WaitUntil([&] { return device->Position() > held; }));
        ASSERT_TRUE(WaitUntil([&] { return !done.empty(); }, 8000));
        EXPECT_EQ(done, std::vector<int>{VideoDevice::kNotifySuccessful});
        EXPECT_EQ(device->Position(), device->Length());
        device->Close();
    }
}

TEST_P(MpvVideoDeviceTest, DisplayWindowDestroyedWhilePlayingLeavesTheDeviceUsable) {
    MakeHost({0, 0, 320, 240});
    SetDisplayWindow(host.get());
    OpenClip(LongGreenClip());
    device->Play(PlayMode::Window, false);
    ASSERT_TRUE(WaitUntil([&] { return device->Position() >= 3; }));
    host.reset();  // libmpv must let go of the window before it goes
    RunEventsFor(100);

    MakeHost({50, 50, 320, 240});
    SetDisplayWindow(host.get());
    OpenClip(RedClip());
    ASSERT_EQ(openError, 0);
    device->Play(PlayMode::Window, false);
    EXPECT_TRUE(ScreenShows({{210, 170}}, Qt::red));
    ASSERT_TRUE(WaitForEnd());
}

TEST_P(MpvVideoDeviceTest, NoBlackBetweenTwoClipsInAWindow) {
    // The display window's centre, sampled from the end of one clip until the next shows: the
    // last frame stays until the next clip's first, also when the window shrinks to its size.
    const QString blue320 = MakeClip({.name = "blue_320x240.avi", .width = 320, .height = 240, .color = "blue"});
    struct Case {
        const char* what;
        QString next;
        QSize nextSize;
    };
    const Case cases[] = {{"same size", blue320, {320, 240}}, {"smaller", BlueClip(), {160, 120}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeHost({100, 100, 320, 240});
        SetDisplayWindow(host.get());
        OpenClip(RedClip());
        device->Play(PlayMode::Window, false);
        ASSERT_TRUE(WaitForEnd());
        ASSERT_TRUE(ScreenShows({{260, 220}}, Qt::red));

        std::vector<QColor> samples;
        const auto sample = [&] { samples.push_back(PixelOnScreen(host->geometry().center())); };
        device->Close();
        sample();
        OpenClip(c.next);
        ASSERT_EQ(openError, 0);
        sample();
        host->resize(c.nextSize);  // as the player places its display window
        sample();
        device->Play(PlayMode::Window, false);
        ASSERT_TRUE(WaitUntil([&] {
            sample();
            return Near(samples.back(), Qt::blue);
        }));
        for (const QColor& colour : samples) {
            EXPECT_TRUE(Near(colour, Qt::red) || Near(colour, Qt::blue)) << colour.name().toStdString();
        }
        ASSERT_TRUE(WaitForEnd());
        device->Close();
    }
}

// One second of a colour whose last frame is white, with sound, as a clip of the benchmark.
QString ClipEndingWhite(const QString& colour) {
    return MakeWithFfmpeg(QStringLiteral("%1_white_end.avi").arg(colour),
                          {"-f", "lavfi", "-i", "sine=frequency=440:d=1", "-filter_complex",
                           QStringLiteral("color=c=%1:s=320x240:r=25:d=0.96[a];color=c=white:s=320x240:r=25:d=0.04[b];"
                                          "[a][b]concat=n=2:v=1:a=0[v]")
                               .arg(colour),
                           "-map", "[v]", "-map", "0:a", "-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le", "-f",
                           "avi"});
}

TEST(RenderVideoDevice, AClipsLastFrameShowsAlsoWhenTheNextClipOpensRightAtItsEnd) {
    // Timed by its sound (a device's first clip plays it, to libmpv's null output here), a
    // clip ends for libmpv as its last frame goes to the video output, which hands the frame
    // over only at its time. Each Done here opens the next clip at once, as a player's poll
    // may right at a clip's end: when the open returns, before any frame of the next clip can
    // show, the screen holds the clip's last frame (white), never the one before it.
    const QString clips[] = {ClipEndingWhite(QStringLiteral("red")), ClipEndingWhite(QStringLiteral("blue"))};
    ASSERT_FALSE(clips[0].isEmpty());
    ASSERT_FALSE(clips[1].isEmpty());
    constexpr int kChanges = 6;
    for (PlayMode mode : {PlayMode::Window, PlayMode::Fullscreen}) {
        SCOPED_TRACE(mode == PlayMode::Window ? "window" : "full screen");
        MpvRenderVideoDevice device;
        QWidget window;
        PaintBlack(&window);
        window.setGeometry(100, 100, 320, 240);
        window.show();
        ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }));
        device.SetDisplayWindow(HandleOf(&window));
        const QPoint centre = mode == PlayMode::Window ? window.geometry().center()
                                                       : QGuiApplication::primaryScreen()->geometry().center();
        int opened = 0;
        std::vector<QColor> atOpen;
        QObject::connect(&device, &VideoDevice::Done, &device, [&](int code) {
            if (code != VideoDevice::kNotifySuccessful || opened == kChanges) return;
            device.Close();
            const int error = device.Open(clips[++opened % 2]);
            EXPECT_EQ(error, 0);
            atOpen.push_back(PixelOnScreen(centre));
            device.Play(mode, true);
        });
        ASSERT_EQ(device.Open(clips[0]), 0);
        device.Play(mode, true);
        ASSERT_TRUE(WaitUntil([&] { return opened == kChanges && device.Mode() == VideoDevice::kModeStopped; }, 30000));
        ASSERT_EQ(atOpen.size(), size_t{kChanges});
        for (const QColor& colour : atOpen) EXPECT_TRUE(Near(colour, Qt::white)) << colour.name().toStdString();
        device.Close();
    }
}

// The render-API device's own: the frame in the widget tree, libmpv's frames scaled to fit.
TEST(RenderVideoDevice, TheClipsFrameIsPaintedInTheDisplayWindow) {
    MpvRenderVideoDevice device;
    struct Case {
        const char* what;
        QSize window;
        QRect picture;  // where the clip shows in the window
    };
    const Case cases[] = {
        {"at its own size", {320, 240}, {0, 0, 320, 240}},
        {"in a wider window, scaled to its height", {480, 240}, {80, 0, 320, 240}},
        {"in a smaller window, scaled down", {160, 160}, {0, 20, 160, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        PaintBlack(&window);
        window.resize(c.window);
        window.show();
        device.SetDisplayWindow(HandleOf(&window));
        ASSERT_EQ(device.Open(RedClip()), 0);
        device.Play(PlayMode::Window, false);
        const auto shows = [&](QPoint at, const QColor& colour) {
            return WaitUntil([&] { return Near(window.grab().toImage().pixelColor(at), colour); });
        };
        EXPECT_TRUE(shows(c.picture.center(), Qt::red));
        EXPECT_TRUE(shows(c.picture.topLeft() + QPoint(2, 2), Qt::red));
        EXPECT_TRUE(shows(c.picture.bottomRight() - QPoint(2, 2), Qt::red));
        if (c.picture.left() > 0) {
            EXPECT_TRUE(shows({c.picture.left() / 2, c.window.height() / 2}, Qt::black));
        }
        if (c.picture.top() > 0) {
            EXPECT_TRUE(shows({c.window.width() / 2, c.picture.top() / 2}, Qt::black));
        }
        ASSERT_TRUE(WaitUntil([&] { return device.Mode() == VideoDevice::kModeStopped; }, 8000));
        device.Close();
        device.SetDisplayWindow(nullptr);
    }
}

TEST(VideoDeviceChoice, TheRenderDeviceOnWaylandAndWhereverItIsAskedFor) {
    struct Case {
        const char* platform;
        const char* setting;
        std::optional<VideoOutput> expected;  // nullopt: the machine's OpenGL decides
    };
    const Case cases[] = {
        {"xcb", "", std::nullopt},
        {"wayland", "", VideoOutput::Render},
        {"wayland-egl", "", VideoOutput::Render},
        {"xcb", "render", VideoOutput::Render},
        {"xcb", " Render ", VideoOutput::Render},
        {"xcb", "software", VideoOutput::Render},
        {"xcb", "OpenGL", VideoOutput::X11},
        {"wayland", "x11", VideoOutput::X11},
        {"wayland", "gpu", VideoOutput::Render},  // unknown: the platform's own
        {"xcb", "auto", std::nullopt},
        {"offscreen", "nonsense", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " / " + c.setting);
        EXPECT_EQ(ForcedVideoOutput(QString::fromLatin1(c.platform), QString::fromLatin1(c.setting)), c.expected);
    }
    // The factory follows the environment under this test's X server.
    for (const auto& [setting, render] : {std::pair{"render", true}, std::pair{"x11", false},
                                          std::pair{"software", true}, std::pair{"opengl", false}}) {
        qputenv(kVideoOutputVariable, setting);
        const std::unique_ptr<VideoDevice> made = MakeVideoDevice();
        EXPECT_EQ(dynamic_cast<MpvRenderVideoDevice*>(made.get()) != nullptr, render) << setting;
    }
    qunsetenv(kVideoOutputVariable);
}

TEST(VideoDeviceChoice, OpenGLDrawnByTheProcessorTakesTheSoftwarePath) {
    struct Case {
        const char* renderer;
        VideoOutput expected;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", VideoOutput::Render},
        {"softpipe", VideoOutput::Render},
        {"Software Rasterizer", VideoOutput::Render},
        {"Mesa DRI swrast", VideoOutput::Render},
        {"", VideoOutput::Render},  // no OpenGL at all
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", VideoOutput::X11},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", VideoOutput::X11},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", VideoOutput::X11},
        {"virgl (ANGLE (Intel, Mesa Intel(R) Xe Graphics (TGL GT2), OpenGL 4.6))", VideoOutput::X11},
        {"SVGA3D; build: RELEASE;  LLVM;", VideoOutput::X11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        EXPECT_EQ(OutputForRenderer(QString::fromLatin1(c.renderer)), c.expected);
    }
    // Xvfb's OpenGL is Mesa's llvmpipe: the probe finds it, and the run takes the software path.
    EXPECT_TRUE(ProbeOpenGLRenderer().contains(QLatin1String("llvmpipe"))) << ProbeOpenGLRenderer().toStdString();
    qunsetenv(kVideoOutputVariable);
    const std::unique_ptr<VideoDevice> made = MakeVideoDevice();
    EXPECT_NE(dynamic_cast<MpvRenderVideoDevice*>(made.get()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Devices, MpvVideoDeviceTest, kBothDevices, OutputName);
INSTANTIATE_TEST_SUITE_P(Devices, MpvVideoDeviceFailures, kBothDevices, OutputName);
INSTANTIATE_TEST_SUITE_P(Devices, FullscreenTest, kBothDevices, OutputName);

}  // namespace
}  // namespace cl
