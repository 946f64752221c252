// Choosing the playlist, the fallback to the backup playlist, the order of clips and the
// fatal messages, through the player's start-up on real playlist and settings files.

#include <QFile>
#include <QSet>

#include "player_fixture.h"

namespace cl::test {
namespace {

const QString kA = QStringLiteral("/clips/a.avi");
const QString kB = QStringLiteral("/clips/b.avi");
const QString kC = QStringLiteral("/clips/c.avi");
const QString kBackup1 = QStringLiteral("/backup/one.avi");
const QString kBackup2 = QStringLiteral("/backup/two.avi");
const QString kBackup3 = QStringLiteral("/backup/three.avi");

// Two ways of testing live side by side here. Positions builds a sequencer of its own and reads
// raw draws, while the other tests start the whole player and look at the fixture's view, device,
// cursor and message boxes.
class SequencerTest : public PlayerTest {
protected:
    // Positions handed out by ChooseNextClip after choosing the group's playlist.
    QList<int> Positions(int randomFlag, int count) {
        Sequencer sequencer(playlists, device);
        EXPECT_EQ(sequencer.ChoosePlaylist(QStringLiteral("nature")), Sequencer::Choice::Ok);
        // The fixed seed makes random draws repeat from run to run; in list order it has no effect
        // on the expected positions.
        sequencer.SetRandom(randomFlag);
        sequencer.Seed(1);
        QList<int> positions;
        for (int i = 0; i < count; ++i) {
            // The choice comes before the read, so the first entry is the first clip chosen, which
            // is 0 in list order.
            sequencer.ChooseNextClip();
            positions << sequencer.ClipPosition();
        }
        return positions;
    }

    // Checks the end state of a run stopped by a message. Pass false for atStartUp when the run
    // had begun and failed later; then started must be true and the view's shown flag is not
    // looked at.
    void ExpectOneFatalMessage(const QString& text, bool atStartUp = true) {
        EXPECT_EQ(started, !atStartUp);
        if (atStartUp) {
            EXPECT_FALSE(view.shown) << "no saver window for a run that cannot start";
        }
        // The lines below read entry 0, so the count is asserted. A failed ASSERT leaves only this
        // helper, and the calling test carries on.
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Stop);
        EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Cinelume Screen Saver"));
        EXPECT_EQ(boxes.shown[0].text, text);
        // From a hidden cursor at -1, one show gives 0; a second show would give 1 and fail here.
        EXPECT_EQ(cursor.Count(), 0) << "the cursor is shown once before the message";
        EXPECT_EQ(view.quits, 1);
        EXPECT_TRUE(player->Ended());
    }
};

TEST_F(SequencerTest, ListOrderStartsAtZeroAndWraps) {
    WriteGroup({kA, kB, kC});
    EXPECT_EQ(Positions(0, 7), (QList<int>{0, 1, 2, 0, 1, 2, 0}));
}

// Only 1 turns random order on. A flag of 2 is neither 0 nor 1 and must still give 0, 1, 2, 0.
TEST_F(SequencerTest, RandomFlagOtherThanOneGivesListOrder) {
    WriteGroup({kA, kB, kC});
    EXPECT_EQ(Positions(2, 4), (QList<int>{0, 1, 2, 0}));
}

TEST_F(SequencerTest, RandomWithOneClipAlwaysGivesZero) {
    WriteGroup({kA});
    for (int position : Positions(1, 50)) EXPECT_EQ(position, 0);
}

// The expected draws are tied to the generator, the seed and the number of draws made for each
// clip. Changing any of these changes the list below, even if the order is still random.
TEST_F(SequencerTest, RandomOrderFollowsTheSeedAndPlaysEveryClip) {
    WriteSettings("[THEME]\nTheme=nature\n[RANDOMIZE]\nRANDM=1\n[AUDIO STATUS]\nAUDIO=0\n");
    WritePlaylist(QStringLiteral("nature.dat"), {kA, kB});
    StartPlayer();
    ASSERT_TRUE(started);
    // The run seeds from the clock as it starts; from here on the draws are fixed.
    player->sequencer().Seed(20240601);
    QList<int> positions;
    for (int i = 0; i < 200; ++i) {
        EndClipAndPoll();
        positions << player->sequencer().ClipPosition();
        ASSERT_EQ(device.openPath, positions.last() == 0 ? kA : kB) << "the drawn clip is the one played";
    }
    // The first twelve draws pin the exact sequence. The set over all 200 then shows that both
    // clips come up and that no position falls outside 0 and 1.
    EXPECT_EQ(positions.mid(0, 12), (QList<int>{0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1}));
    const QSet<int> seen(positions.begin(), positions.end());
    EXPECT_EQ(seen, (QSet<int>{0, 1}));
}

// The path has 18 characters, so its record carries 42 spaces of fill. CurrentClip drops those but
// keeps the space inside the name, while CurrentClipRecord still has all 60 bytes.
TEST_F(SequencerTest, ClipsFromTheCurrentRecordLoseTheirFill) {
    WriteGroup({QStringLiteral("/clips/My Clip.avi")});
    Sequencer sequencer(playlists, device);
    ASSERT_EQ(sequencer.ChoosePlaylist(QStringLiteral("nature")), Sequencer::Choice::Ok);
    sequencer.ChooseNextClip();
    EXPECT_EQ(sequencer.CurrentClip(), QStringLiteral("/clips/My Clip.avi"));
    EXPECT_EQ(sequencer.CurrentClipRecord().size(), 60);
}

// A group name that cannot be a group's file name is no group: nothing outside the module
// directory can be named through the settings.
TEST_F(SequencerTest, NoUsableGroupGivesM1) {
    // Where writeFile is true the playlist exists with a clip in it, so the message can only come
    // from the name being refused. The plain "nature" row is the reverse: a good name with no
    // file.
    const struct {
        QByteArray theme;
        bool writeFile;
    } cases[] = {
        {"", false},           {"nature", false},   {"  nature", true},   {"../x", false},
        {"na.ure", true},      {"vidback", true},   {"clthemes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme.constData());
        // All rounds share one fixture, so what the last one left is cleared first; otherwise the
        // second round would find two boxes and two quits.
        boxes.shown.clear();
        view.quits = 0;
        cursor = FakeCursorDisplay(-1);
        WriteSettings("[THEME]\nTheme=" + c.theme + "\n");
        device.commands.clear();
        if (c.writeFile) WritePlaylist(QString::fromUtf8(c.theme) + QStringLiteral(".dat"), {kA});
        StartPlayer();
        ExpectOneFatalMessage(MessageM1());
        // The group is turned down before any clip is tried on the device.
        EXPECT_TRUE(device.commands.isEmpty());
    }
}

// No settings are written at all. The text is spelled out here, so a change of wording fails this
// test even though the one above compares with MessageM1().
TEST_F(SequencerTest, MissingClIniGivesM1) {
    StartPlayer();
    ExpectOneFatalMessage(QStringLiteral(
        "You must select videos for CINELUME via the Control Panel before running!"));
}

// A record is 60 bytes, so none of these sizes holds one: 59 bytes is a single byte short and
// counts as no clips.
TEST_F(SequencerTest, PlaylistWithoutAWholeRecordGivesM2) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("ab"), QByteArray("abc"), QByteArray(59, 'x')}) {
        SCOPED_TRACE(bytes.size());
        boxes.shown.clear();
        view.quits = 0;
        cursor = FakeCursorDisplay(-1);
        WriteGroup({});
        // Written after WriteGroup, so that these raw bytes are what the player finds in the
        // group's file.
        dir.WriteBytes(QStringLiteral("nature.dat"), bytes);
        StartPlayer();
        ExpectOneFatalMessage(QStringLiteral("No videos are selected for your chosen playlist. "
                                             "Please setup CINELUME via the Control Panel!"));
        EXPECT_TRUE(device.commands.isEmpty());
    }
}

TEST_F(SequencerTest, FirstClipMissingAndNoBackupGivesM3WithTheGroupName) {
    // "absent" is a marker for having no file. The other values give a file of 0, 2 or 30 bytes,
    // none of them a whole record, and must end the same way.
    for (const QByteArray& backup : {QByteArray("absent"), QByteArray(), QByteArray("ab"), QByteArray(30, 'x')}) {
        SCOPED_TRACE(backup.constData());
        boxes.shown.clear();
        view.quits = 0;
        cursor = FakeCursorDisplay(-1);
        WriteGroup({kA, kB});
        // Clears the file a previous round left; when there is none, remove just returns false.
        QFile::remove(dir.FilePath(QStringLiteral("vidback.dat")));
        if (backup != "absent") dir.WriteBytes(QStringLiteral("vidback.dat"), backup);
        // The second clip, kB, is left playable, yet the run still stops: only the group's first
        // clip decides.
        device.failingPaths = {kA};
        StartPlayer();
        ExpectOneFatalMessage(QStringLiteral(
            "First video in the video group named 'nature' is missing, and no videos are selected in "
            "your Backup Playlist. Please select videos for CINELUME via the Control Panel!"));
        EXPECT_FALSE(view.noticeVisible);
    }
}

TEST_F(SequencerTest, FirstClipMissingSwitchesToTheBackupPlaylistOnce) {
    WriteGroup({kA, kB});
    WritePlaylist(QStringLiteral("vidback.dat"), {kBackup1, kBackup2});
    device.failingPaths = {kA};
    StartPlayer();
    ASSERT_TRUE(started);
    EXPECT_TRUE(boxes.shown.isEmpty());
    // 2 goes with the backup playlist being in use; the test for a working group playlist expects
    // 1.
    EXPECT_EQ(player->sequencer().FirstClipStatus(), 2);
    EXPECT_EQ(player->sequencer().PlaylistFileName(), QStringLiteral("/vidback.dat"));
    EXPECT_TRUE(view.noticeVisible);
    EXPECT_TRUE(view.timerEnabled);
    // The probe opened the group's first clip without sharing and closed it again.
    EXPECT_EQ(device.commands.mid(0, 2), (QStringList{"Open " + kA, "Close"}));
    EXPECT_EQ(device.openPath, kBackup1);

    // Neither file is read again during the run.
    WritePlaylist(QStringLiteral("nature.dat"), {kC});
    // Both files now name only kC, so a second read of either would put kC among the clips played.
    WritePlaylist(QStringLiteral("vidback.dat"), {kC});
    QStringList played{device.openPath};
    for (int i = 0; i < 3; ++i) {
        EndClipAndPoll();
        played << device.openPath;
    }
    // The backup list wraps to its own start and never goes back to the group's list, not even to
    // kB, which would open.
    EXPECT_EQ(played, (QStringList{kBackup1, kBackup2, kBackup1, kBackup2}));

    player->BackupTimerTick();
    EXPECT_FALSE(view.noticeVisible);
    EXPECT_FALSE(view.timerEnabled);
}

TEST_F(SequencerTest, GroupPlaylistInUseShowsNoNotice) {
    WriteGroup({kA});
    StartPlayer();
    ASSERT_TRUE(started);
    EXPECT_EQ(player->sequencer().FirstClipStatus(), 1);
    EXPECT_FALSE(view.noticeVisible);
    EXPECT_FALSE(view.timerEnabled);
}

// The start uses the first backup clip, the first clip end moves to the second without a box, and
// the next one reaches the missing third. The message names both the group and the backup file, as
// the run had already switched.
TEST_F(SequencerTest, ThirdBackupClipMissingGivesM4) {
    WriteGroup({kA});
    WritePlaylist(QStringLiteral("vidback.dat"), {kBackup1, kBackup2, kBackup3});
    device.failingPaths = {kA, kBackup3};
    StartPlayer();
    ASSERT_TRUE(started);
    EndClipAndPoll();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EndClipAndPoll();
    ExpectOneFatalMessage(QStringLiteral(
        "First video in the video group named 'nature' is not available. Switched to Backup "
        "Playlist, but the file /backup/three.avi also is not available! Please review your "
        "selected videos in Setup!"),
                          false);
    EXPECT_TRUE(view.log.contains("release grab"));
}

TEST_F(SequencerTest, GroupClipThatVanishedDuringTheRunGivesM5) {
    WriteGroup({kA, kB});
    StartPlayer();
    ASSERT_TRUE(started);
    // Set only after the start, so the run begins normally on kA and meets the missing file at its
    // first clip change. With the group's own playlist in use there is no switch to a backup.
    device.failingPaths = {kB};
    EndClipAndPoll();
    ExpectOneFatalMessage(QStringLiteral(
        "The file /clips/b.avi is not available from your selected video group! Please delete "
        "this video from your playlist!"),
                          false);
    // Nothing runs after the message: no further tick reaches the device.
    const QStringList before = device.commands;
    player->PollPlayback();
    player->HandleClipEnd(1);
    EXPECT_EQ(device.commands, before);
}

}  // namespace
}  // namespace cl::test
