// The per-monitor clip plan: which clip each monitor plays first and next, for every setting,
// from the playlist the sequencer chose out of real playlist files.

#include <QSet>

#include "player/monitor_clip_plan.h"
#include "player_fixture.h"

namespace cl::test {
namespace {

using M = MonitorsSetting;

// Builds clip plans from playlists that a Sequencer has read back from files on disk, and checks
// which clip each monitor shows. A plan maps monitors to sequences and sequences to clip
// positions, so the tests advance sequences with ChooseNextClip and then read positions through
// SequenceOf and ClipPosition. Where the order is random, the plan is seeded before its first
// advance, because each draw depends on the draws before it. The last path contains spaces, so
// cutting the fill off a record must not cut the path itself.
const QStringList kFour{QStringLiteral("/clips/a.avi"), QStringLiteral("/clips/b.avi"),
                        QStringLiteral("/clips/c.avi"), QStringLiteral("/clips/My Clip d.mov")};

class MonitorClipPlanTest : public PlayerTest {
protected:
    // The group's playlist as the sequencer loads it from its file.
    QList<QByteArray> ChosenPlaylist(const QStringList& clips) {
        WriteGroup(clips);
        Sequencer sequencer(playlists, device);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void. A failed choice is recorded and the function still returns the list the sequencer
        // holds.
        EXPECT_EQ(sequencer.ChoosePlaylist(QStringLiteral("nature")), Sequencer::Choice::Ok);
        return sequencer.Playlist();
    }

    // What each monitor shows in turn: its clip index for each of `steps` clip changes (every
    // sequence advances once a step), or -1 throughout for a black monitor.
    static QList<QList<int>> Shown(MonitorClipPlan& plan, int steps) {
        // One row per monitor, one column per step. The rows start empty and grow by one entry a
        // step.
        QList<QList<int>> shown(plan.MonitorCount());
        for (int step = 0; step < steps; ++step) {
            // All sequences advance before any monitor is read, and each advances once. Advancing
            // per monitor instead would move a shared sequence three times a step with three
            // monitors on the same clip.
            for (int sequence = 0; sequence < plan.SequenceCount(); ++sequence) plan.ChooseNextClip(sequence);
            for (int monitor = 0; monitor < plan.MonitorCount(); ++monitor)
                shown[monitor] << plan.ClipPosition(plan.SequenceOf(monitor));
        }
        return shown;
    }
};

// `monitors` is the count given to the plan and `expectedMonitors` the count it must report. They
// differ in the last case, where 0 becomes 1.
struct LayoutCase {
    const char* name;
    MonitorsSetting setting;
    int monitors;
    int expectedMonitors;
    QList<int> sequenceOfEach;  // per monitor, -1 black
};

TEST_F(MonitorClipPlanTest, EachSettingGivesItsSequencesAndMonitors) {
    const LayoutCase cases[] = {
        {"primary only, one monitor", M::PrimaryOnly, 1, 1, {0}},
        {"primary only, three monitors", M::PrimaryOnly, 3, 3, {0, -1, -1}},
        {"each its own, one monitor", M::EachOwnClips, 1, 1, {0}},
        {"each its own, three monitors", M::EachOwnClips, 3, 3, {0, 1, 2}},
        {"same clip, three monitors", M::SameClipOnAll, 3, 3, {0, 0, 0}},
        {"no monitor counted is the primary", M::EachOwnClips, 0, 1, {0}},
    };
    const QList<QByteArray> playlist = ChosenPlaylist(kFour);
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MonitorClipPlan plan(c.setting, c.monitors, playlist, 0);
        EXPECT_EQ(plan.MonitorCount(), c.expectedMonitors);
        QList<int> sequenceOfEach;
        for (int monitor = 0; monitor < plan.MonitorCount(); ++monitor) sequenceOfEach << plan.SequenceOf(monitor);
        EXPECT_EQ(sequenceOfEach, c.sequenceOfEach);
        const QSet<int> sequences(c.sequenceOfEach.begin(), c.sequenceOfEach.end());
        // The set collapses shared sequences and the black marker is then taken off: {0, -1, -1}
        // has two distinct values, less one for black, so one sequence; {0, 0, 0} has one value
        // and loses nothing.
        EXPECT_EQ(plan.SequenceCount(), sequences.size() - (sequences.contains(-1) ? 1 : 0))
            << "one decoded clip per sequence";
        // A monitor number outside the range, on either side, gets the same answer as a black
        // monitor.
        EXPECT_EQ(plan.SequenceOf(-1), -1);
        EXPECT_EQ(plan.SequenceOf(plan.MonitorCount()), -1);
        for (int sequence = 0; sequence < plan.SequenceCount(); ++sequence) {
            QList<int> monitors;
            // Inverts the expected table, lowest monitor first: {0, 0, 0} gives sequence 0 the
            // monitors {0, 1, 2}.
            for (int monitor = 0; monitor < c.sequenceOfEach.size(); ++monitor)
                if (c.sequenceOfEach[monitor] == sequence) monitors << monitor;
            EXPECT_EQ(plan.MonitorsOf(sequence), monitors);
        }
        // Black monitors are not gathered under -1, even in the case that has two of them.
        EXPECT_TRUE(plan.MonitorsOf(-1).isEmpty());
    }
}

// In list order, sequence s at step t shows clip (s + t) modulo the clip count. With three
// monitors on two clips, the third starts at 2 % 2 = 0, so its row is {0, 1, 0}, the same as the
// first monitor's.
struct ListOrderCase {
    const char* name;
    MonitorsSetting setting;
    int monitors;
    int clips;
    int randomFlag;  // anything but 1 is list order
    QList<QList<int>> shown;
};

TEST_F(MonitorClipPlanTest, InListOrderTheKthMonitorStartsAtTheKthClip) {
    const ListOrderCase cases[] = {
        {"each its own, as many clips as monitors", M::EachOwnClips, 3, 3, 0,
         {{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}}},
        {"each its own, more monitors than clips wrap", M::EachOwnClips, 3, 2, 0,
         {{0, 1, 0}, {1, 0, 1}, {0, 1, 0}}},
        {"each its own, more clips than monitors", M::EachOwnClips, 2, 4, 0, {{0, 1, 2, 3, 0}, {1, 2, 3, 0, 1}}},
        {"each its own, one clip", M::EachOwnClips, 2, 1, 0, {{0, 0, 0}, {0, 0, 0}}},
        {"a random flag of 2 is list order", M::EachOwnClips, 2, 3, 2, {{0, 1, 2}, {1, 2, 0}}},
        {"same clip on all", M::SameClipOnAll, 3, 3, 0, {{0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}}},
        {"primary only", M::PrimaryOnly, 3, 3, 0, {{0, 1, 2, 0}, {-1, -1, -1, -1}, {-1, -1, -1, -1}}},
    };
    for (const ListOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorClipPlan plan(c.setting, c.monitors, ChosenPlaylist(kFour.mid(0, c.clips)), c.randomFlag);
        // Has to run before Shown, which advances the sequences.
        for (int sequence = 0; sequence < plan.SequenceCount(); ++sequence)
            EXPECT_EQ(plan.ClipPosition(sequence), -1) << "no clip before the first";
        // The expected row's length sets the number of steps, so the rows of one case must be
        // equally long.
        EXPECT_EQ(Shown(plan, static_cast<int>(c.shown.front().size())), c.shown);
    }
}

// The primary's order is the sequencer's, draw for draw, whatever the setting: the same seed
// gives the positions the sequencer's own test fixes for two clips.
TEST_F(MonitorClipPlanTest, ThePrimaryDrawsAsTheSequencerDoes) {
    const QList<QByteArray> playlist = ChosenPlaylist(kFour.mid(0, 2));
    // The sequencer inside ChosenPlaylist is gone once it returns. This one reads the files that
    // call left behind, so it has to come after it.
    Sequencer sequencer(playlists, device);
    ASSERT_EQ(sequencer.ChoosePlaylist(QStringLiteral("nature")), Sequencer::Choice::Ok);
    sequencer.SetRandom(1);
    sequencer.Seed(20240601);
    QList<int> bySequencer;
    for (int i = 0; i < 12; ++i) {
        sequencer.ChooseNextClip();
        bySequencer << sequencer.ClipPosition();
    }
    // Pins the reference before the plans are compared with it. The run of zeros at the start
    // shows that a draw may repeat the clip just shown.
    ASSERT_EQ(bySequencer, (QList<int>{0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1}));
    for (const M setting : {M::PrimaryOnly, M::EachOwnClips, M::SameClipOnAll}) {
        SCOPED_TRACE(static_cast<int>(setting));
        MonitorClipPlan plan(setting, 3, playlist, 1);
        plan.Seed(20240601);
        // Monitor 0 alone is held to the sequencer's order; the other rows are free to differ.
        EXPECT_EQ(Shown(plan, 12).front(), bySequencer);
    }
}

TEST_F(MonitorClipPlanTest, InRandomOrderEachMonitorDrawsItsOwnOrder) {
    MonitorClipPlan plan(M::EachOwnClips, 3, ChosenPlaylist(kFour), 1);
    plan.Seed(7);
    // Long enough for every clip to turn up: if the draws are even and independent, a given clip
    // is missed 200 times with probability 0.75^200, about 1e-25. The fixed seed makes the result
    // repeatable.
    const QList<QList<int>> shown = Shown(plan, 200);
    for (int monitor = 0; monitor < 3; ++monitor) {
        SCOPED_TRACE(monitor);
        const QSet<int> seen(shown[monitor].begin(), shown[monitor].end());
        EXPECT_EQ(seen, (QSet<int>{0, 1, 2, 3})) << "every clip comes on every monitor";
    }
    // All three pairs are compared, because two orders that each differ from a third can still
    // equal one another.
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
    EXPECT_NE(shown[0], shown[2]);

    // The same seed gives the same orders again; seeding from the clock still gives each its own.
    MonitorClipPlan again(M::EachOwnClips, 3, ChosenPlaylist(kFour), 1);
    again.Seed(7);
    EXPECT_EQ(Shown(again, 200), shown);
    MonitorClipPlan clocked(M::EachOwnClips, 2, ChosenPlaylist(kFour), 1);
    clocked.SeedFromClock();
    const QList<QList<int>> clockedShown = Shown(clocked, 200);
    // A clock seed has no fixed result to compare with, so the check is that the two monitors
    // differ. Handing both sequences the same seed would fail here.
    EXPECT_NE(clockedShown[0], clockedShown[1]);
}

TEST_F(MonitorClipPlanTest, WithTheSameClipOnAllOneDrawServesEveryMonitor) {
    MonitorClipPlan plan(M::SameClipOnAll, 3, ChosenPlaylist(kFour), 1);
    plan.Seed(11);
    ASSERT_EQ(plan.SequenceCount(), 1);
    const QList<QList<int>> shown = Shown(plan, 100);
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(shown[2], shown[0]);
    const QSet<int> seen(shown[0].begin(), shown[0].end());
    EXPECT_EQ(seen.size(), 4);
}

TEST_F(MonitorClipPlanTest, ClipsAreThePathsOfTheChosenPlaylistWithoutTheirFill) {
    // Four monitors on four clips in list order: monitor k's first clip is clip k, so the
    // collected firsts must reproduce the whole list.
    MonitorClipPlan plan(M::EachOwnClips, 4, ChosenPlaylist(kFour), 0);
    QStringList firsts;
    for (int monitor = 0; monitor < 4; ++monitor) {
        EXPECT_EQ(plan.CurrentClip(plan.SequenceOf(monitor)), QString()) << "nothing before the first clip";
        plan.ChooseNextClip(plan.SequenceOf(monitor));
        firsts << plan.CurrentClip(plan.SequenceOf(monitor));
    }
    EXPECT_EQ(firsts, kFour);
    EXPECT_EQ(plan.LastIndex(), 3);
    // Sequences run from 0 to 3 here, so 4 is one past the end: nothing is chosen and the answer
    // is -1.
    EXPECT_EQ(plan.ChooseNextClip(4), -1);
    EXPECT_EQ(plan.CurrentClip(-1), QString());
}

// When the group's first clip cannot be opened the sequencer switches to the backup playlist;
// the plan then hands out the backup clips on every monitor.
TEST_F(MonitorClipPlanTest, ABackupRunPlansTheBackupClips) {
    WriteGroup(kFour);
    WritePlaylist(QStringLiteral("vidback.dat"), {QStringLiteral("/backup/one.avi"), QStringLiteral("/backup/two.avi")});
    // Must be set before the sequencer chooses, so that the group's first clip already fails when
    // it is tried.
    device.failingPaths.insert(kFour.front());
    Sequencer sequencer(playlists, device);
    ASSERT_EQ(sequencer.ChoosePlaylist(QStringLiteral("nature")), Sequencer::Choice::Ok);
    // The playlist is read after the switch has been reported, so the plan is built from the
    // backup list and not from the group's.
    ASSERT_EQ(sequencer.FirstClipStatus(), Sequencer::kBackupPlaylist);
    MonitorClipPlan plan(M::EachOwnClips, 2, sequencer.Playlist(), 0);
    plan.ChooseNextClip(0);
    plan.ChooseNextClip(1);
    EXPECT_EQ(plan.CurrentClip(0), QStringLiteral("/backup/one.avi"));
    EXPECT_EQ(plan.CurrentClip(1), QStringLiteral("/backup/two.avi"));
}

}  // namespace
}  // namespace cl::test
