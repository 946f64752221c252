// Playing clips: the mode word, the window layout, the single-clip loop, the clip end by poll
// and by Done notice, and the early stop.

#include "player_fixture.h"

namespace cl::test {
namespace {

// Runs a Player against a recording device and view, and compares the exact commands the device
// receives. Settings and playlist files must be written before StartPlayer, which builds the
// player and starts it. TakeCommands empties the record, so each check covers what happened since
// the last one. A clip's end reaches the player in two ways: through PollPlayback, or through the
// device's queued notice, which arrives once DeliverQueuedEvents runs. A lone clip in a window
// takes the second way; lists of several clips and full-screen clips take the first.
const QString kA = QStringLiteral("/clips/a.avi");
const QString kB = QStringLiteral("/clips/b.avi");
const QString kMov = QStringLiteral("/clips/c.mov");

using PlaybackTest = PlayerTest;

// The extension is looked at first: an exact ".mov" gives Window whatever the display mode, even
// "Theatre". For other clips the display string must match exactly, so the trailing space in
// "Window " gives None.
TEST(ClipLayoutTest, ModeWordByDisplayModeAndExtension) {
    const struct {
        QString display;
        QString clip;
        ModeWord modeWord;  // Window: laid out centred in picVideo
    } cases[] = {
        {"240 Line Fullscreen", "/v/a.avi", ModeWord::Fullscreen},
        {"240 Line Fullscreen", "/v/a.mov", ModeWord::Window},
        {"Window", "/v/a.avi", ModeWord::Window},
        {"Window", "/v/a.mov", ModeWord::Window},
        {"Window ", "/v/a.avi", ModeWord::None},  // not exactly "Window"
        {"Theatre", "/v/a.avi", ModeWord::None},
        {"Theatre", "/v/a.mov", ModeWord::Window},
        {"240 Line Fullscreen", "/v/A.MOV", ModeWord::Fullscreen},  // the extension is case-sensitive
        // The other containers the editors list play as AVI clips do.
        {"240 Line Fullscreen", "/v/a.mp4", ModeWord::Fullscreen},
        {"240 Line Fullscreen", "/v/a.webm", ModeWord::Fullscreen},
        {"240 Line Fullscreen", "/v/a.mpeg", ModeWord::Fullscreen},
        {"Window", "/v/a.mkv", ModeWord::Window},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.display + " " + c.clip).toStdString());
        EXPECT_EQ(ModeWordFor(c.display, c.clip), c.modeWord);
    }
}

// An exact lower-case ".mov" selects QTWVideo; "MOV" and "Mov" fall through to AVIVideo like any
// other extension here.
TEST(ClipLayoutTest, DeviceTypeByExactExtension) {
    EXPECT_EQ(DeviceTypeFor("/v/clip.mov"), QStringLiteral("QTWVideo"));
    EXPECT_EQ(DeviceTypeFor("/v/CLIP.MOV"), QStringLiteral("AVIVideo"));
    EXPECT_EQ(DeviceTypeFor("/v/clip.avi"), QStringLiteral("AVIVideo"));
    EXPECT_EQ(DeviceTypeFor("/v/clip.Mov"), QStringLiteral("AVIVideo"));
}

TEST_F(PlaybackTest, StartPreparesTheDeviceFromTheSettings) {
    const struct {
        QByteArray audio;
        bool silent;
    } cases[] = {{"1", false}, {"0", true}, {"2", true}, {"", true}};
    // Sound needs exactly "1"; "2" and an empty value are silent, just as "0" is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.audio.constData());
        WriteSettings("[THEME]\nTheme=nature\n[AUDIO STATUS]\nAUDIO=" + c.audio + "\n");
        WritePlaylist(QStringLiteral("nature.dat"), {kA});
        // Preset to the opposite of the expected value. The device is reused across the cases, so
        // without this a value left by the previous case could pass for one set by Start.
        device.silent = !c.silent;
        StartPlayer();
        ASSERT_TRUE(started);
        EXPECT_EQ(device.silent, c.silent);
    }
}

TEST_F(PlaybackTest, WindowModeCentresTheClipAtItsOwnSize) {
    WriteGroup({kA, kB});
    device.frameSize = QSize(320, 240);
    StartPlayer();
    ASSERT_TRUE(started);
    // Centred on the 1280 by 800 screen: (1280 - 320) / 2 = 480 and (800 - 240) / 2 = 280.
    EXPECT_EQ(view.placed, QRect(480, 280, 320, 240));
    EXPECT_EQ(view.log.mid(0, 2), (QStringList{"show", "place"})) << "picVideo is on screen before the device gets it";
    EXPECT_EQ(device.displayWindow, FakePlayerView::displayArea());
    // Start records two commands before the open that leads to playing; mid(2) skips them.
    EXPECT_EQ(TakeCommands().mid(2), (QStringList{"Open " + kA, "Play window"}));
    EXPECT_EQ(player->ClipPlayState(), PlayState::Playing);
    EXPECT_EQ(player->State(), RunState::Playing);
    EXPECT_EQ(view.yields, 2);
}

TEST_F(PlaybackTest, LateFrameSizeIsLaidOutAgain) {
    WriteGroup({kA, kB});
    device.frameSize = QSize(0, 0);  // not known when the open returns
    StartPlayer();
    ASSERT_TRUE(started);
    // Stands for the device learning the size after the open. The clip is centred again from the
    // new size: (1280 - 200) / 2 = 540 and (800 - 100) / 2 = 350.
    emit device.FrameSizeChanged(QSize(200, 100));
    EXPECT_EQ(view.placed, QRect(540, 350, 200, 100));
}

TEST_F(PlaybackTest, FrameSizeOfAFullScreenClipChangesNoLayout) {
    WriteGroup({kA, kB}, "240 Line Fullscreen");
    StartPlayer();
    emit device.FrameSizeChanged(QSize(200, 100));
    // A default QRect is null, so this holds as long as no layout has been made.
    EXPECT_TRUE(view.placed.isNull());
}

TEST_F(PlaybackTest, FullscreenClipGetsNoLayoutAndMovClipsPlayInTheWindow) {
    WriteGroup({kA, kMov}, "240 Line Fullscreen");
    StartPlayer();
    ASSERT_TRUE(started);
    EXPECT_TRUE(view.placed.isNull());
    EXPECT_EQ(device.displayWindow, nullptr);
    EXPECT_EQ(TakeCommands().last(), "Play fullscreen");

    // Moves on to the .mov clip, which plays in the window although the display mode is full
    // screen. The display window is therefore decided per clip, not once per run.
    EndClipAndPoll();
    EXPECT_EQ(TakeCommands(), (QStringList{"Stop", "Close", "Open " + kMov, "Play window"}));
    EXPECT_EQ(device.displayWindow, FakePlayerView::displayArea());

    // The list has two clips, so it wraps back to the .avi. The window given to the device for the
    // .mov has to be taken away again.
    EndClipAndPoll();
    EXPECT_EQ(device.displayWindow, nullptr) << "the next .avi clip plays full screen again";
    EXPECT_EQ(TakeCommands().last(), "Play fullscreen");
}

TEST_F(PlaybackTest, UnknownDisplayModeSendsAnEmptyModeWord) {
    WriteGroup({kA, kB}, "Window ");
    StartPlayer();
    ASSERT_TRUE(started);
    // The recorded command reads the same as in window mode, so it cannot tell the two apart. The
    // mode word, the missing display window and the missing layout below do.
    EXPECT_EQ(TakeCommands().last(), "Play window") << "in the device's own window";
    EXPECT_EQ(player->ClipModeWord(), ModeWord::None);
    EXPECT_EQ(device.displayWindow, nullptr);
    EXPECT_TRUE(view.placed.isNull());
}

TEST_F(PlaybackTest, UpperCaseMovOpensAsAviVideo) {
    const QString upper = QStringLiteral("/clips/CLIP.MOV");
    WriteGroup({upper});
    StartPlayer();
    ASSERT_TRUE(started);
    // The first command of a start is already an open of the clip, ahead of the two that other
    // tests skip with mid(2).
    EXPECT_EQ(device.commands[0], "Open " + upper);
}

TEST_F(PlaybackTest, SingleClipInAWindowLoopsWithoutClosing) {
    WriteGroup({kA});
    StartPlayer();
    ASSERT_TRUE(started);
    EXPECT_EQ(TakeCommands().mid(2), (QStringList{"Open " + kA, "Play window notify"}));
    EXPECT_EQ(player->ClipPlayState(), PlayState::Empty) << "the poll ignores a clip played with a notice";
    // Several rounds show that each replay asks for a notice again; if one did not, the loop would
    // stop after that round.
    for (int i = 0; i < 3; ++i) {
        device.FinishClip();
        player->PollPlayback();  // ignored: the Done notice handles this clip
        DeliverQueuedEvents();
        // One exact list covers both paths: had the poll acted on the end as well, its commands
        // would appear here too.
        EXPECT_EQ(TakeCommands(), (QStringList{"Rewind", "Play window notify"}));
    }
    EXPECT_EQ(view.quits, 0);
}

TEST_F(PlaybackTest, SingleClipInFullScreenIsClosedAndReopened) {
    WriteGroup({kA}, "240 Line Fullscreen");
    StartPlayer();
    TakeCommands();
    // In full screen even a lone clip is played without a notice, so its end is found by the poll
    // and the clip is closed and opened afresh.
    EndClipAndPoll();
    EXPECT_EQ(TakeCommands(), (QStringList{"Stop", "Close", "Open " + kA,
                                           "Play fullscreen"}));
}

TEST_F(PlaybackTest, TwoClipsAlternateEachClosedAndReopened) {
    WriteGroup({kA, kB});
    StartPlayer();
    TakeCommands();
    // Start has already played the first clip, so the second comes next; the third round shows
    // that the list wraps more than once.
    for (const QString& next : {kB, kA, kB}) {
        EndClipAndPoll();
        EXPECT_EQ(TakeCommands(), (QStringList{"Stop", "Close", "Open " + next, "Play window"}));
        EXPECT_EQ(player->ClipPlayState(), PlayState::Playing);
    }
}

TEST_F(PlaybackTest, ATickInsideTheYieldsFindsTheNewClipPlaying) {
    WriteGroup({kA, kB});
    // Calls the poll from inside the player's own yields, as a timer tick could. It is set before
    // StartPlayer so that the yields during Start are covered too; the null check guards a yield
    // before the player exists.
    view.onYield = [this] {
        if (player) player->PollPlayback();
    };
    StartPlayer();
    TakeCommands();
    EndClipAndPoll();
    // The four are Stop, Close, Open and Play. Handling the same end again from inside a yield
    // would add more.
    EXPECT_EQ(TakeCommands().size(), 4) << "the clip's end is handled once";
}

TEST_F(PlaybackTest, DoneWhileTheDeviceIsNotStoppedIsIgnored) {
    WriteGroup({kA});
    StartPlayer();
    TakeCommands();
    // The device is still playing the clip just started, so a notice about an earlier play must
    // not rewind it.
    player->HandleClipEnd(VideoDevice::kNotifySuperseded);
    EXPECT_TRUE(device.commands.isEmpty());
}

TEST_F(PlaybackTest, PollWithoutAPlayingClipDoesNothing) {
    WriteGroup({kA, kB});
    StartPlayer();
    device.mode = VideoDevice::kModePlaying;
    TakeCommands();
    player->PollPlayback();
    EXPECT_TRUE(device.commands.isEmpty());
    EXPECT_EQ(player->ClipPlayState(), PlayState::Playing);
}

TEST_F(PlaybackTest, EarlyStopLeavesTheSaver) {
    WriteGroup({kA, kB}, "240 Line Fullscreen");
    StartPlayer();
    TakeCommands();
    device.StopEarly();
    player->PollPlayback();
    // A normal end sends Stop, Close and then the next Open. After an early stop there is just the
    // Close, and the run quits once.
    EXPECT_EQ(TakeCommands(), QStringList{"Close"});
    EXPECT_EQ(view.quits, 1);
    EXPECT_EQ(cursor.Count(), 0);
}

TEST_F(PlaybackTest, EarlyStopOfALoopingClipLeavesThroughTheDoneNotice) {
    WriteGroup({kA});
    StartPlayer();
    TakeCommands();
    device.StopEarly();
    // There is no poll here: the looping clip was played with a notice, which the poll leaves
    // alone, so the early stop takes effect when the queued notice is delivered.
    DeliverQueuedEvents();
    EXPECT_EQ(TakeCommands(), QStringList{"Close"});
    EXPECT_EQ(view.quits, 1);
}

TEST_F(PlaybackTest, StartingTheGroupAgainStopsTheClipAndPlaysTheFirstWithoutLeaving) {
    const QString c = QStringLiteral("/clips/c.avi");
    // Three clips are needed: after b.avi the list would go on to c.avi, so opening a.avi proves a
    // restart. With two clips the ordinary next clip would be a.avi as well.
    WriteGroup({kA, kB, c}, "240 Line Fullscreen");
    StartPlayer();
    EndClipAndPoll();
    ASSERT_EQ(TakeCommands().last(), "Play fullscreen");  // b.avi, halfway through
    // Halfway through, so the stop is short of the clip's end. The restart must not be taken for
    // an early stop, which would leave the saver.
    device.position = device.clipLength / 2;
    player->StartGroupAgain();
    EXPECT_EQ(TakeCommands(), (QStringList{"Stop", "Close", "Open " + kA, "Play fullscreen"}));
    // The stopped clip's notice comes after the new clip has started: it is let be.
    player->HandleClipEnd(VideoDevice::kNotifyAborted);
    player->PollPlayback();
    EXPECT_TRUE(device.commands.isEmpty());
    EXPECT_EQ(view.quits, 0);
    EXPECT_EQ(player->State(), RunState::Playing);
    // The list goes on from the first clip.
    EndClipAndPoll();
    EXPECT_EQ(TakeCommands(), (QStringList{"Stop", "Close", "Open " + kB, "Play fullscreen"}));
}

TEST_F(PlaybackTest, StartingTheGroupAgainDoesNothingUnlessClipsPlay) {
    WriteGroup({kA, kB});
    StartPlayer();
    player->LeaveSaver();
    ASSERT_TRUE(player->Ended());
    // Drops the commands sent while leaving, so that anything recorded afterwards comes from
    // StartGroupAgain.
    TakeCommands();
    player->StartGroupAgain();
    EXPECT_TRUE(device.commands.isEmpty());
}

TEST_F(PlaybackTest, EndedRunIgnoresEveryEntryPoint) {
    WriteGroup({kA, kB});
    StartPlayer();
    player->LeaveSaver();
    ASSERT_TRUE(player->Ended());
    TakeCommands();
    // A copy taken after leaving; any later call that reaches a logging view method would make the
    // two lists differ.
    const QStringList log = view.log;
    // The moved cursor and the finished clip give MouseMoved, the poll and the notice something
    // real to react to. Without them those calls might do nothing even in a live run.
    cursor.position += QPoint(5, 5);
    device.FinishClip();
    player->PollPlayback();
    player->HandleClipEnd(1);
    player->MouseMoved();
    player->LeaveSaver();
    player->BackupTimerTick();
    player->PlayNextClip();
    DeliverQueuedEvents();
    EXPECT_TRUE(device.commands.isEmpty());
    EXPECT_EQ(view.log, log);
    // The single quit comes from the first LeaveSaver; the second call must not add another.
    EXPECT_EQ(view.quits, 1);
    EXPECT_EQ(cursor.Count(), 0);
}

}  // namespace
}  // namespace cl::test
