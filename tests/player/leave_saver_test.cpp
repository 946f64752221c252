// Leaving the saver: the movement test, the password gate with Restore and Recovery, the
// cursor count on every path, and the preview's leave.

#include "player_fixture.h"

namespace cl::test {
namespace {

// Drives a player with a fake view, cursor, device, prompt and message boxes through requests to
// leave, and checks the state after each. In a protected run a request goes through the password
// prompt; the run then either ends, with the device closed and the view told to quit, or goes on
// with the pointer hidden and input enabled. The order in view.log tells the two ways back apart:
// "enable" comes last after a Restore, but right after "disable" in Recovery. The fakes outlive a
// single player, so looping cases reset the counts they check.
const QString kA = QStringLiteral("/clips/a.avi");
const QString kB = QStringLiteral("/clips/b.avi");

class LeaveSaverTest : public PlayerTest {
protected:
    // Starts a run on a two-clip group, then empties the device commands and the view's log, so
    // that a case sees only what its own request causes. The checks on exact command lists and
    // logs rely on this.
    void StartWithProtection(const QByteArray& protect, const QByteArray& display = "Window") {
        WriteGroup({kA, kB}, display, "[PROTECT]\nPW=" + protect + "\n[PASSWORD]\nPword=secret\n");
        StartPlayer();
        ASSERT_TRUE(started);
        TakeCommands();
        view.log.clear();
    }
    // A count of -1 means that the show made for the dialog was matched by a hide. A clip change
    // also sends "Close", so a case in which clips changed must call TakeCommands before this.
    void ExpectSaverGoesOn() {
        EXPECT_EQ(view.quits, 0);
        EXPECT_FALSE(player->Ended());
        EXPECT_EQ(cursor.Count(), -1);
        EXPECT_TRUE(view.inputEnabled);
        EXPECT_FALSE(device.commands.contains("Close"));
    }
};

TEST_F(LeaveSaverTest, WithoutProtectionTheFirstRequestEndsTheRun) {
    // Only the value 1 protects a run: 2 and an empty value act just like 0.
    for (const QByteArray& protect : {QByteArray("0"), QByteArray("2"), QByteArray("")}) {
        SCOPED_TRACE(protect.constData());
        view.quits = 0;
        cursor = FakeCursorDisplay(-1);
        StartWithProtection(protect);
        EXPECT_NE(player->ProtectFlag(), 1);
        EXPECT_FALSE(view.log.contains("hold grab"));
        player->LeaveSaver();
        EXPECT_EQ(prompt.asks, 0);
        EXPECT_EQ(TakeCommands(), QStringList{"Close"});
        EXPECT_EQ(view.log, (QStringList{"disable", "quit"}));
        // The run held the count at -1, and leaving gives back exactly one show.
        EXPECT_EQ(cursor.Count(), 0);
        EXPECT_EQ(player->State(), RunState::Ended);
    }
}

TEST_F(LeaveSaverTest, ProtectedRunHoldsTheGrabAndChecksTheStoredPassword) {
    // Starts the player without StartWithProtection, because the grab is logged during the start
    // and that helper clears the log.
    WriteGroup({kA}, "Window", "[PROTECT]\nPW=1\n[PASSWORD]\nPword=secret\n");
    StartPlayer();
    EXPECT_TRUE(view.log.contains("hold grab"));
    prompt.answers = {PasswordResult::Correct};
    player->LeaveSaver();
    EXPECT_EQ(prompt.lastStored, QByteArray("secret"));
    EXPECT_EQ(view.quits, 1);
    EXPECT_EQ(cursor.Count(), 0);
}

TEST_F(LeaveSaverTest, PasswordResultsOfTheGate) {
    const struct {
        // nullopt stands for a dialog that could not be opened, unlike NotAnswered, where it
        // opened but gave no password. The first leads to Recovery, the second to the normal
        // return.
        std::optional<PasswordResult> answer;
        bool noticeOpens;
        bool leaves;
        // Counts attempts to show the notice: the last case expects 1 although that notice fails
        // to open.
        int notices;
        QStringList log;
    } cases[] = {
        {PasswordResult::Correct, true, true, 0, {"disable", "quit"}},
        {PasswordResult::Cancelled, true, false, 0, {"disable", "topmost", "sysmodal", "enable"}},
        {PasswordResult::Wrong, true, false, 1, {"disable", "topmost", "sysmodal", "enable"}},
        {PasswordResult::NotAnswered, true, false, 0, {"disable", "topmost", "sysmodal", "enable"}},
        // Recovery: the dialog or the notice could not be opened.
        {std::nullopt, true, false, 0, {"disable", "enable", "topmost", "sysmodal"}},
        {PasswordResult::Wrong, false, false, 1, {"disable", "enable", "topmost", "sysmodal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log.join(' ').toStdString() + (c.answer ? std::to_string(int(*c.answer)) : "none"));
        view.quits = 0;
        // A case that left the saver ends with the count at 0, while the next run has to begin
        // with the pointer hidden.
        cursor = FakeCursorDisplay(-1);
        prompt.noticesShown = 0;
        StartWithProtection("1");
        prompt.answers = {c.answer};
        prompt.noticeOpens = c.noticeOpens;
        player->LeaveSaver();
        EXPECT_EQ(prompt.noticesShown, c.notices);
        EXPECT_EQ(view.log, c.log);
        if (c.leaves) {
            EXPECT_EQ(view.quits, 1);
            EXPECT_EQ(TakeCommands(), QStringList{"Close"});
            EXPECT_EQ(cursor.Count(), 0);
        } else {
            ExpectSaverGoesOn();
        }
    }
}

TEST_F(LeaveSaverTest, TheSaverAsksAgainAfterItCameBack) {
    StartWithProtection("1");
    // One answer is used per request, in this order. Two refusals followed by a final count of 0
    // also show that neither return left a show or hide unmatched.
    prompt.answers = {PasswordResult::Cancelled, PasswordResult::Wrong, PasswordResult::Correct};
    player->LeaveSaver();
    player->LeaveSaver();
    ExpectSaverGoesOn();
    player->LeaveSaver();
    EXPECT_EQ(prompt.asks, 3);
    EXPECT_EQ(view.quits, 1);
    EXPECT_EQ(cursor.Count(), 0);
}

TEST_F(LeaveSaverTest, ClipsKeepChangingBehindTheDialog) {
    StartWithProtection("1");
    // Runs inside LeaveSaver while the dialog is open, so the clip's end is polled in the middle
    // of the request.
    prompt.whileOpen = [this] { EndClipAndPoll(); };
    player->LeaveSaver();
    // A complete change to the next clip, made with the dialog still open. Taking the commands
    // here also clears the "Close" that ExpectSaverGoesOn would reject.
    EXPECT_EQ(TakeCommands(), (QStringList{"Stop", "Close", "Open " + kB,
                                           "Play window"}));
    ExpectSaverGoesOn();
}

// A clip that stops early behind the open dialog asks again; the dialog cannot open twice, so
// that request goes through Recovery, and the first request restores the saver afterwards.
TEST_F(LeaveSaverTest, EarlyStopBehindTheDialogGoesThroughRecovery) {
    StartWithProtection("1", "240 Line Fullscreen");
    // Read while the first dialog is still open. The count goes from -1 to 0 for the first
    // request, to 1 for the second, back to 0 in the second's Recovery, and to -1 when the first
    // returns.
    int countInside = 0;
    prompt.whileOpen = [&] {
        device.StopEarly();
        player->PollPlayback();
        countInside = cursor.Count();
    };
    prompt.answers = {PasswordResult::Cancelled};
    player->LeaveSaver();
    // Counts attempts to open the dialog, including the second one, which fails because the first
    // is still open.
    EXPECT_EQ(prompt.asks, 2);
    EXPECT_EQ(countInside, 0) << "the second request's show is balanced by its Recovery";
    // The saver is raised and grabs again only when the open dialog has closed.
    EXPECT_EQ(view.log, (QStringList{"disable", "disable", "topmost", "sysmodal", "enable"}));
    // The early-stopped clip is followed by the next once the first request came back.
    EXPECT_EQ(TakeCommands().mid(0, 3), (QStringList{"Stop", "Close", "Open " + kB}));
    ExpectSaverGoesOn();
}

TEST_F(LeaveSaverTest, MissingClipBehindTheDialogWaitsForThePassword) {
    StartWithProtection("1");
    device.failingPaths = {kB};
    prompt.whileOpen = [this] { EndClipAndPoll(); };  // the next clip is missing: M5 is held
    player->LeaveSaver();  // cancelled
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(view.quits, 0);
    EXPECT_TRUE(view.log.contains("topmost"));
    EXPECT_EQ(cursor.Count(), -1);

    // Without this the second request would end and poll a clip again from inside the dialog.
    prompt.whileOpen = nullptr;
    prompt.answers = {PasswordResult::Correct};
    player->LeaveSaver();
    // The message held since the first request appears once, and only after the right password.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, MessageM5(kB));
    EXPECT_EQ(view.quits, 1);
}

TEST_F(LeaveSaverTest, AnExceptionInsideTheWayOutGoesToRecovery) {
    const struct {
        const char* where;
        std::function<void(FakePasswordPrompt&)> arrange;
    } cases[] = {
        {"the enter-password dialog", [](FakePasswordPrompt& p) { p.whileOpen = [] { throw std::runtime_error("dialog"); }; }},
        {"the incorrect-password notice",
         [](FakePasswordPrompt& p) {
             p.answers = {PasswordResult::Wrong};
             p.noticeThrows = true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // A fresh prompt drops the throwing hook or notice of the case before.
        prompt = FakePasswordPrompt();
        cursor = FakeCursorDisplay(-1);
        view.quits = 0;
        StartWithProtection("1");
        // Arranged after the start, so that the exception can arise only within the request to
        // leave.
        c.arrange(prompt);
        player->LeaveSaver();
        EXPECT_EQ(player->State(), RunState::Playing);
        // The same order as for a dialog that cannot be opened: an exception is caught within
        // LeaveSaver and handled as Recovery, never passed on to the caller.
        EXPECT_EQ(view.log, (QStringList{"disable", "enable", "topmost", "sysmodal"}));
        ExpectSaverGoesOn();
        // The saver goes on: the next clip follows, and the next request asks again.
        EndClipAndPoll();
        EXPECT_EQ(TakeCommands(), (QStringList{"Stop", "Close", "Open " + kB, "Play window"}));
        // Replaced so that the arranged exception is gone and this request can reach an answer.
        prompt = FakePasswordPrompt();
        prompt.answers = {PasswordResult::Correct};
        player->LeaveSaver();
        EXPECT_TRUE(player->Ended());
    }
}

TEST_F(LeaveSaverTest, MovementTestAgainstTheBaseline) {
    // move is an offset from the baseline. In "Window" a single pixel in either direction is
    // enough to leave, while "240 Line Fullscreen" ignores even 40 by 40.
    const struct {
        QByteArray display;
        QPoint move;
        bool leaves;
    } cases[] = {
        {"Window", {0, 0}, false},
        {"Window", {1, 0}, true},
        {"Window", {0, -1}, true},
        {"Theatre", {3, 3}, true},
        {"240 Line Fullscreen", {40, 40}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.constData());
        view.quits = 0;
        cursor = FakeCursorDisplay(-1);
        StartWithProtection("0", c.display);
        // Built on the baseline as it stands after the start, so the result does not depend on
        // where the pointer happened to be.
        cursor.position = shared.cursorBaseline + c.move;
        player->MouseMoved();
        EXPECT_EQ(view.quits, c.leaves ? 1 : 0);
    }
}

TEST_F(LeaveSaverTest, TheBaselineTakenAgainCounts) {
    StartWithProtection("1");
    prompt.whileOpen = [this] {
        cursor.position = QPoint(7, 9);
        // With the baseline now at (7, 9), the first MouseMoved finds no movement and asks
        // nothing; at (8, 9) the pointer is one pixel off and the second request follows.
        shared.cursorBaseline = cursor.position;  // the dialog's OK or Cancel takes it again
    };
    player->LeaveSaver();
    player->MouseMoved();
    EXPECT_EQ(prompt.asks, 1);
    cursor.position = QPoint(8, 9);
    player->MouseMoved();
    EXPECT_EQ(prompt.asks, 2);
}

TEST_F(LeaveSaverTest, PreviewLeaveClosesThePlayerAndStopsClipEndHandling) {
    // Both are set before the start; with them the stored protection is passed over even though PW
    // is 1.
    shared.previewFlag = 1;
    shared.gatesHere = false;
    StartWithProtection("1", "240 Line Fullscreen");  // a preview never asks for the password
    // In this display mode a clip that stops early counts as a request to leave. The poll notices
    // the stop, and the run closes without a "Stop" or an "Open" for the next clip.
    device.StopEarly();
    player->PollPlayback();
    EXPECT_EQ(prompt.asks, 0);
    EXPECT_EQ(player->State(), RunState::Ended);
    EXPECT_EQ(view.quits, 1);
    EXPECT_EQ(TakeCommands(), QStringList{"Close"}) << "no next clip after the preview closed";
    EXPECT_EQ(cursor.Count(), 0);
}

TEST(HideCursorForRunTest, CountEndsAtMinusOneFromAnyStart) {
    // The starts lie above, at and below the goal: 5 needs six hides and -7 six shows. A count
    // left at -7 would still be below zero after the single show on leaving, and the pointer would
    // stay hidden.
    for (int start : {5, 1, 0, -1, -2, -7}) {
        SCOPED_TRACE(start);
        FakeCursorDisplay cursor(start);
        HideCursorForRun(cursor);
        EXPECT_EQ(cursor.Count(), -1);
    }
}

TEST_F(LeaveSaverTest, ProtectedRunHoldsAMissingClipsMessageUntilThePassword) {
    // The clips' disc is taken out: a protected saver stays black and locked; the message
    // comes after the password. Without protection the message ends the run at once.
    StartWithProtection("1");
    device.failingPaths = {kB};
    // The first clip ends and the second cannot be opened, so the message is held and the run
    // stays up with nothing playing.
    EndClipAndPoll();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(player->Ended());
    EXPECT_EQ(cursor.Count(), -1);
    EXPECT_FALSE(view.log.contains("release grab"));

    // Further polls and queued events must neither bring the held message out nor end the run.
    player->PollPlayback();
    DeliverQueuedEvents();
    EXPECT_TRUE(boxes.shown.isEmpty()) << "nothing plays any more";

    // A refused request must keep the message held, or it would appear on a saver that is still
    // locked.
    prompt.answers = {PasswordResult::Cancelled};
    player->LeaveSaver();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(player->Ended());
    EXPECT_EQ(cursor.Count(), -1);

    prompt.answers = {PasswordResult::Correct};
    player->LeaveSaver();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, MessageM5(kB));
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Cinelume Screen Saver"));
    EXPECT_EQ(view.quits, 1);
    EXPECT_EQ(cursor.Count(), 0);
}

TEST_F(LeaveSaverTest, UnprotectedRunOrPreviewEndsOnAMissingClip) {
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "unprotected");
        boxes.shown.clear();
        view.quits = 0;
        cursor = FakeCursorDisplay(-1);
        shared.previewFlag = preview ? 1 : 0;
        // Switched together with previewFlag: the preview pass has PW=1 and yet shows the message
        // at once, just like the run with PW=0.
        shared.gatesHere = !preview;
        StartWithProtection(preview ? "1" : "0");
        device.failingPaths = {kB};
        EndClipAndPoll();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text, MessageM5(kB));
        EXPECT_EQ(view.quits, 1);
        EXPECT_EQ(cursor.Count(), 0);
        // Makes the second clip playable again before the next pass starts a new player.
        device.failingPaths.clear();
    }
}

TEST_F(LeaveSaverTest, InputOnTheDevicesWindowBetweenClipsAsksToLeave) {
    StartWithProtection("0", "240 Line Fullscreen");
    // Stands for input that reaches the device's own window while no clip plays. The checks follow
    // without delivering events, so the request has to be handled within the emit.
    emit device.InputBetweenClips();
    EXPECT_EQ(view.quits, 1);
    EXPECT_EQ(cursor.Count(), 0);
}

}  // namespace
}  // namespace cl::test
