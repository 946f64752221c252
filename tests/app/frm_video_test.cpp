// frmVideo in the test process: its elements, its layout on the screen, and how its input and
// timer ticks reach the player (a recording device and password prompt behind it).

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "app/frm_video.h"
#include "app/player_run.h"
#include "platform/mpv_video_device.h"
#include "platform/qt_window_handle.h"
#include "platform/twips.h"
#include "platform/video_output.h"
#include "player/player_fixture.h"
#include "support/test_clips.h"
#include "support/wait.h"
#include "support/x_client.h"

namespace cl::test {
namespace {

// Fixture that builds a PlayerRun on fakes and a temporary module directory. The order is: write
// the files, MakeRun, then Start; StartRun does all three, and tests that must step in between
// call them one by one.
class FrmVideoTest : public ::testing::Test {
protected:
    FrmVideoTest() {
        shared.previewFlag = 1;  // QuitPlayer closes the window instead of ending the test
        // WriteRun leaves win.ini alone, so a test that overwrites it before StartRun keeps its
        // own display mode.
        dir.WriteBytes("win.ini", "[MCIAVI]\nDefaultVideo=Window\n");
    }

    // extra is appended after the RANDOMIZE section, so it has to open with a section header of
    // its own.
    void WriteRun(const QByteArray& extra = {}, const QStringList& clips = {"/clips/a.avi"}) {
        dir.WriteBytes("cl.ini", "[THEME]\nTheme=nature\n[RANDOMIZE]\nRANDM=0\n" + extra);
        QByteArray bytes;
        // A playlist is a row of 60-byte records without line breaks: "/clips/a.avi" is 12 bytes
        // and gets 48 blanks, and two clips make 120 bytes. leftJustified pads but does not cut.
        for (const QString& clip : clips) bytes += clip.toUtf8().leftJustified(60, ' ');
        dir.WriteBytes("nature.dat", bytes);
    }

    void MakeRun() {
        run = std::make_unique<PlayerRun>(
            RunServices{settings, playlists, boxes, cursor, shared},
            [this](FrmVideo&) {
                auto made = std::make_unique<FakeVideoDevice>();
                // The run takes ownership of the fake; the fixture keeps a plain pointer to script
                // and inspect it.
                device = made.get();
                return made;
            },
            [this](FrmVideo&) {
                auto made = std::make_unique<FakePasswordPrompt>();
                prompt = made.get();
                return made;
            });
        // Has to come before Start: the mouse-move test measures against the baseline taken here,
        // and a playing run is expected to have a cursor count of -1.
        run->TakeBaselineAndHideCursor();
    }

    // Writes cl.ini afresh, so a test with a cl.ini of its own must call MakeRun and Start itself.
    bool StartRun(const QByteArray& extra = {}, const QStringList& clips = {"/clips/a.avi"}) {
        WriteRun(extra, clips);
        MakeRun();
        return run->Start();
    }

    FrmVideo& window() { return run->window(); }
    // Both halves count: a hidden window with a player still going is not closed, nor is an ended
    // player whose window still shows.
    bool Closed() { return !window().isVisible() && run->player()->Ended(); }

    TempModuleDir dir;
    Settings settings{dir.Path()};
    PlaylistFiles playlists{dir.Path()};
    RecordingMessageBoxes boxes;
    FakeCursorDisplay cursor{0};
    SharedState shared;
    // Set by the factories in MakeRun and dangling once run is reset, so answers and failing paths
    // can be given only after MakeRun.
    FakeVideoDevice* device = nullptr;
    FakePasswordPrompt* prompt = nullptr;
    // Declared last and so destroyed first, while the settings, boxes, cursor and shared state
    // given to it still exist.
    std::unique_ptr<PlayerRun> run;
};

// Start is not called, so this is the state before any clip or setting has touched the window.
TEST_F(FrmVideoTest, ElementsAsCreated) {
    MakeRun();
    FrmVideo& w = window();
    EXPECT_EQ(w.objectName(), QStringLiteral("frmVideo"));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(w.geometry(), QGuiApplication::primaryScreen()->virtualGeometry());
    EXPECT_FALSE(w.isVisible());

    EXPECT_EQ(w.picVideo->objectName(), QStringLiteral("picVideo"));
    EXPECT_EQ(w.picVideo->focusPolicy(), Qt::StrongFocus);
    // A native window for libmpv to draw into; frames painted through the render API need none.
    EXPECT_EQ(w.picVideo->testAttribute(Qt::WA_NativeWindow), RunVideoOutput() == VideoOutput::X11);
    EXPECT_EQ(w.picVideo->palette().color(QPalette::Window), QColor(Qt::black));
    // Only picVideo accepts the focus, so the keys of a shown window arrive there.
    EXPECT_EQ(w.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w.LblSwitchToBackup->focusPolicy(), Qt::NoFocus);

    QLabel* notice = w.LblSwitchToBackup;
    EXPECT_EQ(notice->objectName(), QStringLiteral("LblSwitchToBackup"));
    EXPECT_EQ(notice->text(), QStringLiteral("First video from selected video group is unavailable! "
                                             "Switching to backup playlist."));
    // isHidden, not isVisible: while the window itself is not shown, isVisible is false for each
    // child and would prove nothing.
    EXPECT_TRUE(notice->isHidden());
    EXPECT_TRUE(notice->wordWrap());
    EXPECT_FALSE(notice->autoFillBackground());
    EXPECT_EQ(notice->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    EXPECT_EQ(notice->font(), MsSansSerif(12));
    // A twip is 1/1440 inch: at 96 dots an inch, 15 twips make a pixel, so 4590 is 306 pixels and
    // 780 is 52.
    EXPECT_EQ(notice->geometry(), TwipsRect(4590, 0, 5010, 780));

    EXPECT_EQ(w.Timer1->objectName(), QStringLiteral("Timer1"));
    EXPECT_EQ(w.Timer1->interval(), 10000);
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer2->objectName(), QStringLiteral("Timer2"));
    EXPECT_EQ(w.Timer2->interval(), 500);
    // Timer2 runs from creation, while Timer1 waits until the backup notice is shown.
    EXPECT_TRUE(w.Timer2->isActive());
}

TEST_F(FrmVideoTest, FirstClipCentredInTheShownWindow) {
    ASSERT_TRUE(StartRun());
    FrmVideo& w = window();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(device->displayWindow, HandleOf(w.picVideo));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // On a 1024 x 768 screen, for example, the 320 x 240 picture has its corner at 352, 264.
    EXPECT_EQ(w.picVideo->geometry(),
              QRect((screen.width() - 320) / 2, (screen.height() - 240) / 2, 320, 240));
    EXPECT_TRUE(w.picVideo->isVisible());
    // The window system hands over the focus some time after the window is shown, so it is waited
    // for.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == w.picVideo; }));
    EXPECT_EQ(cursor.Count(), -1);
}

TEST_F(FrmVideoTest, FatalStartShowsNoWindow) {
    // An empty theme names no group. It is written here without StartRun, which would put "nature"
    // back.
    dir.WriteBytes("cl.ini", "[THEME]\nTheme=\n");
    MakeRun();
    EXPECT_FALSE(run->Start());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_FALSE(window().isVisible());
    // A failed start also gives back the cursor that MakeRun had hidden.
    EXPECT_EQ(cursor.Count(), 0);
}

TEST_F(FrmVideoTest, ClicksAndKeysLeaveTheSaver) {
    const struct {
        const char* name;
        std::function<void(FrmVideo&)> input;
    } cases[] = {
        {"click on the screen", [](FrmVideo& w) { QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"right button", [](FrmVideo& w) { QTest::mousePress(&w, Qt::RightButton, {}, QPoint(5, 5)); }},
        {"click on the video", [](FrmVideo& w) { QTest::mouseClick(w.picVideo, Qt::LeftButton); }},
        {"double click on the video", [](FrmVideo& w) { QTest::mouseDClick(w.picVideo, Qt::LeftButton); }},
        {"key on the video", [](FrmVideo& w) { QTest::keyPress(w.picVideo, Qt::Key_A); }},
        {"shift alone", [](FrmVideo& w) { QTest::keyPress(w.picVideo, Qt::Key_Shift); }},
        {"key on the window", [](FrmVideo& w) { QTest::keyPress(&w, Qt::Key_Escape); }},
        {"click on the notice", [](FrmVideo& w) {
             // The notice starts hidden; it is shown first so that the click meets a visible
             // label.
             w.SetBackupNoticeVisible(true);
             QTest::mouseClick(w.LblSwitchToBackup, Qt::LeftButton);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place, so the next run gets the same object, with its count and position as
        // new.
        cursor = FakeCursorDisplay(0);
        ASSERT_TRUE(StartRun());
        c.input(window());
        // Checked without waiting: the window has to close within the handling of the input
        // itself.
        EXPECT_TRUE(Closed());
        EXPECT_TRUE(run->player()->Ended());
        EXPECT_EQ(cursor.Count(), 0);
        // The old run must go first: assigning a new one in MakeRun would build the second window
        // before the first is destroyed.
        run.reset();
    }
}

TEST_F(FrmVideoTest, MouseMoveLeavesOnlyAwayFromTheBaseline) {
    ASSERT_TRUE(StartRun());
    FrmVideo& w = window();
    // Both events carry the same coordinates. What decides is cursor.position, which stays at the
    // baseline for this one.
    QMouseEvent still(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.picVideo, &still);
    QApplication::sendEvent(&w, &still);
    EXPECT_FALSE(Closed());
    // One pixel away from the baseline is enough to leave.
    cursor.position += QPoint(1, 0);
    QMouseEvent moved(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.picVideo, &moved);
    EXPECT_TRUE(Closed());
}

TEST_F(FrmVideoTest, FullScreenInputReachingTheWindowActsAsTheDriverWould) {
    // With the saver's grab, input meant for the device's full-screen window reaches frmVideo:
    // only a click, Escape or space stop the clip, and the early stop asks to leave.
    dir.WriteBytes("win.ini", "[MCIAVI]\nDefaultVideo=240 Line Fullscreen\n");
    const struct {
        const char* name;
        std::function<void(FrmVideo&)> input;
        bool stops;
    } cases[] = {
        {"a letter", [](FrmVideo& w) { QTest::keyPress(w.picVideo, Qt::Key_A); }, false},
        {"shift", [](FrmVideo& w) { QTest::keyPress(&w, Qt::Key_Shift); }, false},
        {"escape", [](FrmVideo& w) { QTest::keyPress(w.picVideo, Qt::Key_Escape); }, true},
        {"space", [](FrmVideo& w) { QTest::keyPress(&w, Qt::Key_Space); }, true},
        {"click", [](FrmVideo& w) { QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 5)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cursor = FakeCursorDisplay(0);
        ASSERT_TRUE(StartRun({}, {"/clips/a.avi", "/clips/b.avi"}));
        // Without this check a fall back to window mode would go unnoticed, and there each key
        // closes the saver at once.
        ASSERT_TRUE(run->player()->PlayingFullscreen());
        // Drops the commands of the start, so that a "Stop" found below was caused by the input.
        device->commands.clear();
        c.input(window());
        EXPECT_EQ(device->commands.contains(QStringLiteral("Stop")), c.stops);
        EXPECT_FALSE(Closed()) << "input reached the saver itself";
        // Leaving takes two steps: the input only stops the clip, and the next Timer2 tick finds
        // it stopped early and closes. After a letter or shift the same tick leaves the run
        // playing.
        window().Timer2Tick();
        EXPECT_EQ(Closed(), c.stops);
        run.reset();
    }
}

TEST_F(FrmVideoTest, WindowManagerCloseRequestAsksToLeave) {
    shared.previewFlag = 0;
    shared.gatesHere = true;  // a saver run that is its own gate, as on Wayland
    // PW=1 together with a stored password turns the gate on; the prompt is a fake, so the value
    // itself is not compared here.
    ASSERT_TRUE(StartRun("[PROTECT]\nPW=1\n[PASSWORD]\nPword=x\n"));
    prompt->answers = {PasswordResult::Cancelled};
    window().close();
    // The prompt may open only after close() has returned, so the test runs events until it has
    // been asked once.
    EXPECT_TRUE(WaitUntil([&] { return prompt->asks == 1; }));
    EXPECT_TRUE(window().isVisible()) << "the close request passed the password gate";
    EXPECT_FALSE(run->player()->Ended());
}

TEST_F(FrmVideoTest, TimerTicksReachThePlayer) {
    // Two 60-byte records, the list the player turns to when the group's first clip cannot be
    // opened.
    dir.WriteBytes("vidback.dat", QByteArray("/backup/b1.avi").leftJustified(60, ' ') +
                                      QByteArray("/backup/b2.avi").leftJustified(60, ' '));
    WriteRun({}, {"/clips/a.avi", "/clips/c.avi"});
    MakeRun();
    // The device exists before the run starts: make the group's first clip fail.
    device->failingPaths = {"/clips/a.avi"};
    ASSERT_TRUE(run->Start());
    FrmVideo& w = window();
    EXPECT_TRUE(w.LblSwitchToBackup->isVisible());
    EXPECT_TRUE(w.Timer1->isActive());
    // Called directly in place of waiting out the ten seconds; the tick hides the notice and stops
    // its own timer.
    w.Timer1Tick();
    EXPECT_FALSE(w.LblSwitchToBackup->isVisible());
    EXPECT_FALSE(w.Timer1->isActive());

    device->commands.clear();
    device->FinishClip();
    w.Timer2Tick();
    // The next clip is the backup list's second, not /clips/c.avi: the run stays with the backup
    // list. value(2) gives an empty text when fewer than three commands were recorded, so the
    // check fails without a crash.
    EXPECT_EQ(device->commands.value(2), QStringLiteral("Open /backup/b2.avi"));
}

// The window of a run that is its own gate (on Wayland) is disabled while a password dialog is
// open and comes back after a wrong password; it takes no X grab (on X11 the locker does).
TEST_F(FrmVideoTest, ProtectedRunDisablesTheWindowWhileTheDialogIsOpen) {
    shared.previewFlag = 0;
    shared.gatesHere = true;
    ASSERT_TRUE(StartRun("[PROTECT]\nPW=1\n[PASSWORD]\nPword=x\n"));
    FrmVideo& w = window();
    test::XClient other;
    ASSERT_TRUE(other.Ok());
    // X grants the keyboard to one client at a time, so this grab succeeds only if no other client
    // holds it.
    EXPECT_TRUE(other.TryGrabKeyboard()) << "frmVideo holds the keyboard";
    other.Ungrab();
    // Starts as true, so a prompt that never opens fails the check below.
    bool enabledInside = true;
    prompt->answers = {PasswordResult::Wrong};
    prompt->whileOpen = [&] { enabledInside = w.isEnabled(); };
    // The key opens the prompt, whose fake runs whileOpen and answers Wrong; the notice follows,
    // and the window is enabled again and plays on.
    QTest::keyPress(w.picVideo, Qt::Key_Space);
    EXPECT_FALSE(enabledInside);
    EXPECT_EQ(prompt->noticesShown, 1);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(cursor.Count(), -1);
    EXPECT_TRUE(w.isVisible());
}

// The setup window's preview with the real device: any input closes the player window and
// the caller goes on; a second preview in the same process plays again.
TEST_F(FrmVideoTest, PreviewWithTheRealDeviceReturnsToItsCaller) {
    const QString clip = MakeClip({.name = "frm_video_green.avi", .width = 160, .height = 120, .seconds = 1.0, .color = "green"});
    WriteRun({}, {clip});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        cursor = FakeCursorDisplay(0);
        // Built by hand and not by MakeRun, since the device is the real one; the fixture's device
        // pointer stays null in this test.
        run = std::make_unique<PlayerRun>(
            RunServices{settings, playlists, boxes, cursor, shared}, [](FrmVideo&) { return std::make_unique<MpvVideoDevice>(); },
            [this](FrmVideo&) {
                auto made = std::make_unique<FakePasswordPrompt>();
                prompt = made.get();
                return made;
            });
        run->TakeBaselineAndHideCursor();
        ASSERT_TRUE(run->Start()) << (boxes.shown.isEmpty() ? "" : boxes.shown[0].text.toStdString());
        QWidget* picVideo = window().picVideo;
        EXPECT_EQ(picVideo->size(), QSize(160, 120));
        // picVideo is the timer's context object, so the key press is dropped if the widget is
        // destroyed first. It fires inside WaitUntilClosed, half a second into a clip of one
        // second.
        QTimer::singleShot(500, picVideo, [picVideo] { QTest::keyPress(picVideo, Qt::Key_Control); });
        run->WaitUntilClosed();
        EXPECT_FALSE(window().isVisible());
        EXPECT_TRUE(run->player()->Ended());
        EXPECT_EQ(cursor.Count(), 0);
        EXPECT_TRUE(boxes.shown.isEmpty());
        run.reset();
    }
}

}  // namespace
}  // namespace cl::test
