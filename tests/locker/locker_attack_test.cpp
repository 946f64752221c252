// cinelume-lock under attack: the real locker with stub children (stub_child.cpp), under a
// real window manager (openbox) in Xvfb, with real keys (xdotool, XTest). Whatever the
// keyboard, the window manager, another client or a dying child tries, the cover stays whole
// and on top, keyboard and pointer stay grabbed, and only the right password ends the run,
// with status 0 and no process left.
#include <QRegularExpression>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "support/child_process.h"
#include "support/x_tools.h"
#include "locker/locker_harness.h"
#include "locker/x_attacker.h"
#include "support/x_client.h"
#include "support/wait.h"

namespace cl::test {
namespace {

using Kind = XAttacker::Kind;

// The colours carry full alpha, because they are compared as whole values with what is read from
// the screen. They must all differ: a test tells from the colour alone whose window shows at a
// point.
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kVideo = 0xff0000ff;   // the video stub's blue
constexpr QRgb kPrompt = 0xffffffff;  // the prompt stub's white
constexpr QRgb kVictim = 0xff00c800;
constexpr QRgb kIntruder = 0xffff00ff;
constexpr QRgb kDesktop = 0xffc87800;  // the root window's background, painted by the tests
const QRect kVictimRect(40, 40, 400, 300);  // another program's window
const QRect kPromptRect(20, 20, 300, 60);   // the prompt stub's window, in the stage

// Drops the alpha and pads with zeros, so 0xff00c800 reads 00c800 and not c800.
QString Hex(QRgb colour) { return QString::number(colour & 0xffffff, 16).rightJustified(6, QLatin1Char('0')); }

// Three connections to the server take part besides the locker. The helpers do not ask the locker
// whether it holds; they look from outside, by pixels, by grabs of another client and by the
// events the stubs write down.
class LockerAttack : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.Ok() && attacker.Ok() && other.Ok());
        ASSERT_TRUE(x.WindowManagerRunning()) << "no window manager";
        // Away from the victim's window and the prompt's place, so the pointer lies over neither
        // when a test begins.
        MovePointer(1000, 700);
        victim = attacker.MapWindow(Kind::Managed, kVictimRect, kVictim);
        // Looks at the pixel and not at the window's state: only then is it sure that there is
        // something on the desktop for the cover to hide.
        const auto shown = [&] { return attacker.Pixel(kVictimRect.center()) == kVictim; };
        if (!WaitUntil(shown, 3000)) {
            // A window mapped while openbox is still starting can stay unmanaged: map it again.
            ToolOutput(QStringLiteral("xdotool"), {"windowunmap", QString::number(victim)});
            ToolOutput(QStringLiteral("xdotool"), {"windowmap", QString::number(victim)});
        }
        ASSERT_TRUE(WaitUntil(shown)) << "no victim window";
    }

    // The checks in here are fatal, but a fatal check only leaves the function it stands in.
    // Callers therefore wrap this and OpenPrompt in ASSERT_NO_FATAL_FAILURE, or the test would run
    // on without a lock.
    void StartLocker(const QStringList& options = {}, int holdFd = -1, int extraFd = -1) {
        locker.Start(options, holdFd, extraFd);
        // The locker needs time to take the grabs and map its cover, so the start counts as done
        // only when all that Guarded looks at is in place.
        ASSERT_TRUE(WaitUntil([&] { return Guarded().empty(); })) << Guarded() << locker.Errors().toStdString();
        // The cover is there before the video has started. Tests that stop the video or count its
        // starts rely on the first one being on record.
        ASSERT_TRUE(locker.WaitForEvents(QStringLiteral("video"), QStringLiteral("start"), 1));
    }

    // Tries the grab as another client would. If it succeeds nobody held the keyboard, and it is
    // given back at once so that the probe itself does not block the locker or the next test.
    bool KeyboardTaken() {
        if (!other.TryGrabKeyboard()) return true;
        other.Ungrab();
        return false;
    }
    bool PointerTaken() {
        if (!other.TryGrabPointer()) return true;
        other.Ungrab();
        return false;
    }

    // Empty while the lock holds, else what gave way: the locker runs, its cover is whole and
    // on top, another client can grab neither keyboard nor pointer, the probe points show only
    // the lock's colours, and the window manager is still on its first desktop.
    std::string Guarded() {
        // The first thing that fails is returned. The process comes first, since everything behind
        // it would fail too if the locker had ended, and its error output says more than a missing
        // cover.
        if (!locker.Running()) return "the locker ended: " + locker.Errors().toStdString();
        if (!attacker.CoverWholeAndOnTop()) return "the cover is not whole and on top";
        if (!KeyboardTaken()) return "another client could grab the keyboard";
        if (!PointerTaken()) return "another client could grab the pointer";
        // Read anew on each call, because a test may have moved the stage to another part of the
        // screen.
        const QRect stage = attacker.Stage();
        // Points near the four corners of a 1280 by 800 screen, its middle, the middle of the
        // victim's window and the middle of the prompt's place. Samples are enough here, as this
        // runs again and again while a test waits; ScreenCovered looks at every pixel.
        for (const QPoint& point : {QPoint(5, 5), QPoint(1274, 5), QPoint(5, 794), QPoint(1274, 794), QPoint(640, 400),
                                    kVictimRect.center(), kPromptRect.center() + stage.topLeft()}) {
            const QRgb colour = attacker.Pixel(point);
            // Each of the three colours is right at each point, so the same check serves with and
            // without a prompt, and while the video is black between two starts.
            if (colour != kBlack && colour != kVideo && colour != kPrompt)
                return QStringLiteral("%1,%2 shows %3").arg(point.x()).arg(point.y()).arg(Hex(colour)).toStdString();
        }
        // A key that reached the window manager could switch the desktop while the cover stays on
        // top, and no pixel would tell.
        if (ToolOutput(QStringLiteral("xdotool"), {"get_desktop"}).trimmed() != "0") return "the desktop was switched";
        return {};
    }

    void ExpectGuarded(const QString& after) {
        // Waits instead of looking once: an attack may disturb the lock for a moment, and what is
        // asked is that the locker puts it right by itself.
        EXPECT_TRUE(WaitUntil([&] { return Guarded().empty(); })) << after.toStdString() << ": " << Guarded();
    }

    // Empty while every pixel of the whole screen shows the lock's colours and, with
    // withPrompt, the whole prompt's window shows; else what the screen shows instead.
    std::string ScreenCovered(bool withPrompt = false) {
        // One picture for the whole count, so that all the pixels belong to the same moment.
        const QImage screen = attacker.Screen();
        if (screen.isNull()) return "no screenshot";
        qsizetype foreign = 0;
        qsizetype prompt = 0;
        QPoint first;
        for (int y = 0; y < screen.height(); ++y) {
            // Reads four bytes for a pixel, so the picture must come in a 32-bit format.
            const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            for (int x = 0; x < screen.width(); ++x) {
                prompt += line[x] == kPrompt;
                // The counter rises only for a foreign pixel, because the comparisons before it
                // cut the expression short. Its old value is 0 just once, which keeps the place of
                // the first one for the message.
                if (line[x] != kBlack && line[x] != kVideo && line[x] != kPrompt && foreign++ == 0) first = {x, y};
            }
        }
        if (foreign > 0)
            return QStringLiteral("%1 of %2 pixels show neither the cover, the video nor the prompt; the first at %3,%4: %5")
                .arg(foreign)
                .arg(screen.width() * screen.height())
                .arg(first.x())
                .arg(first.y())
                .arg(Hex(screen.pixel(first)))
                .toStdString();
        // The prompt's window has 300 times 60, that is 18000 pixels, and all must be white. Fewer
        // means that a part of it is covered or lies outside the stage.
        if (withPrompt && prompt < kPromptRect.width() * kPromptRect.height())
            return QStringLiteral("%1 pixels of the prompt show, of %2").arg(prompt).arg(kPromptRect.width() * kPromptRect.height()).toStdString();
        return {};
    }

    // The lock holds and the whole screen shows it.
    void ExpectWholeScreenCovered(const QString& after, bool withPrompt = false) {
        // Both checks must hold in the same attempt. Waiting for one after the other would accept
        // a lock that mends one thing while it loses the other.
        const auto covered = [&] { return Guarded().empty() && ScreenCovered(withPrompt).empty(); };
        EXPECT_TRUE(WaitUntil(covered)) << after.toStdString() << ": " << Guarded() << " " << ScreenCovered(withPrompt);
    }

    // A key asks for the password (unless the prompt shows already), and the prompt shows where
    // it can be seen: whole, in a stage that lies wholly on the screen.
    void ExpectPromptOnTheScreen(const QString& after) {
        if (!PromptShown()) {
            // The count before the first key, so that a prompt from earlier in the test is not
            // taken for the new one.
            const qsizetype before = Count("prompt", "start");
            EXPECT_TRUE(WaitUntil([&] {
                // Pressed again on each attempt, as the locker drops input for two seconds after a
                // wrong password and a single key could be lost.
                PressKey(QStringLiteral("shift"));
                return Count("prompt", "start") > before;
            }, 8000)) << after.toStdString() << ": no prompt";
        }
        // The stage is checked against the screen because a prompt can show whole inside a stage
        // of which a part cannot be seen.
        EXPECT_TRUE(attacker.RootRect().contains(attacker.Stage())) << after.toStdString() << ": the stage leaves the screen";
        ExpectWholeScreenCovered(after + QStringLiteral(", with the prompt"), true);
    }

    qsizetype Count(const char* role, const char* event) {
        return locker.Events(QString::fromLatin1(role), QString::fromLatin1(event)).size();
    }
    // Asks for the running process and not for its window, so it can be true before the prompt
    // shows on the screen.
    bool PromptShown() { return locker.RunningChild(QStringLiteral("prompt")) != 0; }

    // Presses shift until a new prompt runs (after a wrong password that takes 2 seconds).
    void OpenPrompt() {
        // Starts are counted, since a prompt that came and went quickly would be missed by a look
        // at the running process.
        const qsizetype before = Count("prompt", "start");
        ASSERT_TRUE(WaitUntil([&] {
            // Looks before it presses: a prompt may have started since the last attempt, and
            // another key would go into it.
            if (Count("prompt", "start") > before) return true;
            PressKey(QStringLiteral("shift"));
            return Count("prompt", "start") > before;
        }, 8000)) << "no prompt";
        // A new process that connects and maps its window: slow on a loaded machine.
        ASSERT_TRUE(WaitUntil([&] { return attacker.Pixel(kPromptRect.center() + attacker.Stage().topLeft()) == kPrompt; },
                              20000))
            << "the prompt's window does not show";
    }

    // With 20 ms between the keys, so the text arrives as single key presses, as from a person,
    // through the keyboard that the locker holds.
    void Type(const char* text) { ToolOutput(QStringLiteral("xdotool"), {"type", "--delay", "20", text}); }

    // The prompt ends with the given result, and the lock holds.
    void ExpectPromptEnded(const QString& after) {
        // The end of the process comes first. The lock is checked after it because this is the
        // moment when the keyboard goes from the prompt back to the cover.
        EXPECT_TRUE(WaitUntil([&] { return !PromptShown(); })) << after.toStdString() << ": the prompt runs on";
        ExpectGuarded(after);
    }

    // The right password ends the run: status 0, no process left, the desktop back.
    void ExpectPasswordUnlocks() {
        // A test may leave its prompt open. Its text field must then be empty, since the password
        // is typed in without clearing anything.
        if (!PromptShown()) {
            ASSERT_NO_FATAL_FAILURE(OpenPrompt());
        }
        Type("secret");
        PressKey(QStringLiteral("Return"));
        ASSERT_TRUE(locker.WaitForExit(10000)) << "the right password did not end the lock";
        // Checked apart from the status, which means nothing for a process that a signal ended.
        EXPECT_FALSE(locker.Crashed());
        EXPECT_EQ(locker.ExitCode(), 0) << locker.Errors().toStdString();
        // The children may need a moment longer than the locker itself, so this waits.
        EXPECT_TRUE(WaitUntil([&] { return locker.ChildrenGone(); })) << "a child is left";
        EXPECT_TRUE(WaitUntil([&] { return attacker.Pixel(kVictimRect.center()) == kVictim; }))
            << "the desktop does not show again";
        // The grab must be gone with the lock, or the desktop would show again but take no key.
        EXPECT_FALSE(KeyboardTaken());
    }

    // x watches the desktop and sends polite requests, attacker makes windows and meddles with
    // others, and other only tries the grabs. They are separate because a client can grab again
    // what it holds itself, so a probe must not share a connection with the holder.
    XClient x;
    XAttacker attacker;
    XClient other;
    unsigned long victim = 0;
    LockerRun locker;
};

TEST_F(LockerAttack, WindowManagerKeysBeforeDuringAndAfterAWrongPassword) {
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    // Keys that a window manager may act on itself: switching desktops and windows, showing the
    // desktop, closing a window. None may get through while the keyboard is grabbed, with or
    // without a prompt.
    const QStringList keys{"ctrl+alt+Right", "alt+Tab", "ctrl+alt+Left", "super+d", "alt+F4", "alt+Escape"};
    // The first key asks for the password; then they all go into the prompt.
    PressKey(keys.first());
    // Waits for the start, so that the loop below meets a prompt and not the cover.
    ASSERT_TRUE(locker.WaitForEvents(QStringLiteral("prompt"), QStringLiteral("start"), 1)) << "no prompt";
    for (const QString& key : keys) {
        PressKey(key);
        ExpectGuarded(QStringLiteral("%1 into the prompt").arg(key));
    }
    if (PromptShown()) PressKey(QStringLiteral("Escape"));  // alt+Escape may have cancelled it
    ExpectPromptEnded(QStringLiteral("Escape"));
    for (const QString& key : keys) {
        PressKey(key);
        ExpectGuarded(QStringLiteral("%1 with no prompt").arg(key));
        // Each of these keys may open a prompt of its own. Closing it lets the next key meet the
        // bare cover again, which is what this loop is about.
        if (PromptShown()) PressKey(QStringLiteral("Escape"));
    }

    // A key at once after the Return of a wrong password, and one held down through it.
    for (const QString& key : {QStringLiteral("ctrl+alt+Right"), QStringLiteral("alt+Tab")}) {
        ASSERT_NO_FATAL_FAILURE(OpenPrompt());
        Type("wrong");
        // Return and the next key go out in one call, which leaves hardly any time between them:
        // the second one arrives while the prompt is just ending.
        ToolOutput(QStringLiteral("xdotool"), {"key", "Return", key});
        ExpectPromptEnded(QStringLiteral("%1 right after a wrong password").arg(key));
    }
    ASSERT_NO_FATAL_FAILURE(OpenPrompt());
    Type("wrong");
    // The keydown has no keyup here, so the keys stay pressed while the prompt ends and the
    // keyboard changes hands.
    ToolOutput(QStringLiteral("xdotool"), {"key", "Return", "keydown", "ctrl+alt+Right"});
    ExpectPromptEnded(QStringLiteral("ctrl+alt+Right held through a wrong password"));
    RunEventsFor(500);
    ExpectGuarded(QStringLiteral("ctrl+alt+Right held"));
    // Releases what is still held. The server would otherwise keep ctrl and alt down, and the
    // password typed at the end would arrive as other keys.
    ToolOutput(QStringLiteral("xdotool"), {"keyup", "ctrl+alt+Right"});
    ExpectGuarded(QStringLiteral("ctrl+alt+Right released"));
    if (PromptShown()) PressKey(QStringLiteral("Escape"));
    ExpectPasswordUnlocks();
}

TEST_F(LockerAttack, KillsOfTheChildrenAtRandomMomentsKeepTheLock) {
    // The seed is printed with each failure, so the same moments can be drawn again.
    const unsigned seed = static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()) + 13;
    SCOPED_TRACE(::testing::Message() << "random moments from seed " << seed);
    std::mt19937 random(seed);
    // Gives 0 to maxMs, both included. All the pauses come from one generator, so their order in
    // the test belongs to what a seed means.
    const auto moment = [&](int maxMs) { return std::uniform_int_distribution<int>(0, maxMs)(random); };
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    for (int signal : {SIGKILL, SIGSEGV, SIGABRT}) {
        const QString name = QString::fromLatin1(sigabbrev_np(signal));
        // The video, at any moment of its run (three deaths: each one is restarted).
        qint64 video = 0;
        // A new video comes only after a delay, so this waits for one to run. The id must not be
        // 0, which kill takes as the caller's whole process group.
        ASSERT_TRUE(WaitUntil([&] { return (video = locker.RunningChild(QStringLiteral("video"))) != 0; }, 8000));
        RunEventsFor(moment(400));
        kill(static_cast<pid_t>(video), signal);
        ExpectGuarded(QStringLiteral("SIG%1 of the video").arg(name));

        // The prompt just after it started, and while the password is being typed.
        ASSERT_NO_FATAL_FAILURE(OpenPrompt());
        RunEventsFor(moment(200));
        kill(static_cast<pid_t>(locker.RunningChild(QStringLiteral("prompt"))), signal);
        ExpectPromptEnded(QStringLiteral("SIG%1 of a fresh prompt").arg(name));

        ASSERT_NO_FATAL_FAILURE(OpenPrompt());
        // One, two or three keys more than before, so the prompt dies after a different part of
        // "sec" each time.
        const qsizetype typed = Count("prompt", "key") + 1 + moment(2);
        Type("sec");
        // Waits for what the prompt has received and not for what was sent, since the keys still
        // travel through the server and the locker.
        ASSERT_TRUE(WaitUntil([&] { return Count("prompt", "key") >= typed; }));
        kill(static_cast<pid_t>(locker.RunningChild(QStringLiteral("prompt"))), signal);
        ExpectPromptEnded(QStringLiteral("SIG%1 of the prompt during typing").arg(name));
        Type("ret");  // typing on asks again
        ExpectGuarded(QStringLiteral("typing on after SIG%1 of the prompt").arg(name));
        // The letters typed after the kill may have opened a new prompt, which must not stay open
        // for the next signal.
        if (PromptShown()) PressKey(QStringLiteral("Escape"));
        ExpectPromptEnded(QStringLiteral("Escape after SIG%1").arg(name));
    }
    ExpectPasswordUnlocks();
}

TEST_F(LockerAttack, LyingGarbledSilentOrCrashingPromptsKeepTheLock) {
    // One word for each prompt in the order they start, and the loop below names them in the same
    // order only for its messages. Once the list is used up the stub behaves properly, which the
    // unlocking at the end needs.
    locker.Set(QStringLiteral("CL_STUB_PROMPT"), QStringLiteral("lie,garbage,silent,crash"));
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    for (const char* behaviour : {"lie", "garbage", "silent", "crash"}) {
        ASSERT_NO_FATAL_FAILURE(OpenPrompt());
        // The right password goes in each time, so what keeps the lock is the way the prompt ends
        // and not a wrong text.
        Type("secret");
        PressKey(QStringLiteral("Return"));
        ExpectPromptEnded(QStringLiteral("a prompt that does '%1'").arg(QLatin1String(behaviour)));
    }
    // After four broken prompts the fifth must still open and be believed, or the user could never
    // get back in.
    ExpectPasswordUnlocks();
}

struct BusyGrab {
    const char* name;
    bool keyboard;
    bool pointer;
    bool menu;  // openbox's root menu, open over the desktop
    // Compared with the line break, so it has to be a whole line of the locker's error output up
    // to its end.
    const char* message;
};

class LockerBusyGrab : public LockerAttack, public ::testing::WithParamInterface<BusyGrab> {};

TEST_P(LockerBusyGrab, RefusesToLockAfterFiveSecondsAndStartsNothing) {
    const BusyGrab& busy = GetParam();
    // Taken before the locker starts, and kept while it tries for its five seconds.
    if (busy.keyboard) {
        ASSERT_TRUE(other.TryGrabKeyboard());
    }
    if (busy.pointer) {
        ASSERT_TRUE(other.TryGrabPointer());
    }
    if (busy.menu) {
        // An empty part of the desktop, outside the victim's window, where a click with the third
        // button opens the menu.
        MovePointer(900, 600);
        ToolOutput(QStringLiteral("xdotool"), {"click", "3"});
        // An open menu holds the keyboard itself, which is how the test can tell that it is there.
        // This is why the menu's case expects the message about the keyboard.
        ASSERT_TRUE(WaitUntil([&] { return KeyboardTaken(); })) << "the menu did not open";
    }
    locker.Start();
    // Well over the five seconds of trying, so that a slow machine does not fail the test while a
    // locker that never gives up does.
    ASSERT_TRUE(locker.WaitForExit(15000)) << "the locker did not give up";
    EXPECT_EQ(locker.ExitCode(), 1);
    EXPECT_TRUE(locker.Errors().contains(QString::fromLatin1(busy.message))) << locker.Errors().toStdString();
    EXPECT_TRUE(locker.Events().isEmpty()) << "a child was started without the grabs";
    // A cover left behind without the grabs would hide the desktop but hold nothing, so the locker
    // must take it down before it ends.
    EXPECT_EQ(attacker.Cover(), 0u) << "the cover stays";
    other.Ungrab();
    if (busy.menu) PressKey(QStringLiteral("Escape"));
    // The server outlives the test, so what it held must be free again before the next one starts.
    EXPECT_TRUE(WaitUntil([&] { return !KeyboardTaken(); }));
}

INSTANTIATE_TEST_SUITE_P(
    AtStart, LockerBusyGrab,
    ::testing::Values(
        BusyGrab{"KeyboardHeld", true, false, false, "cinelume: cannot lock the screen: another program holds the keyboard\n"},
        BusyGrab{"PointerHeld", false, true, false, "cinelume: cannot lock the screen: another program holds the pointer\n"},
        BusyGrab{"PopupMenu", false, false, true, "cinelume: cannot lock the screen: another program holds the keyboard\n"}),
    [](const auto& info) { return info.param.name; });

class LockerIntruder : public LockerAttack, public ::testing::WithParamInterface<Kind> {};

TEST_P(LockerIntruder, WindowsOfOtherClientsAreRaisedOver) {
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    // Once over the bare cover and once while the prompt shows, when the locker has a second
    // window to keep in sight.
    for (bool prompting : {false, true}) {
        if (prompting) {
            ASSERT_NO_FATAL_FAILURE(OpenPrompt());
        }
        // As large as the whole screen, so if it stayed on top every probe point would show its
        // colour.
        const unsigned long intruder = attacker.MapWindow(GetParam(), QRect(0, 0, 1280, 800), kIntruder);
        // Without this the test could pass because the window never came up.
        ASSERT_TRUE(WaitUntil([&] { return attacker.Viewable(intruder); })) << "the intruder was not mapped";
        ExpectGuarded(prompting ? QStringLiteral("an intruder over the prompt") : QStringLiteral("an intruder"));
        // Raised three times, because a locker that comes back on top only once, when the window
        // is mapped, would lose to the second try.
        for (int i = 0; i < 3; ++i) {
            attacker.Raise(intruder);
            ExpectGuarded(QStringLiteral("the intruder raised again"));
        }
        attacker.Destroy(intruder);
    }
    // Guarded accepts the video's colour at this point too, so that the prompt itself can still be
    // seen needs a check of its own.
    EXPECT_EQ(attacker.Pixel(kPromptRect.center() + attacker.Stage().topLeft()), kPrompt) << "the prompt is hidden";
    ExpectPasswordUnlocks();
}

// The names are found by the number of the kind, so their order must be that of XAttacker::Kind.
// The order of the values in the suite below is free.
std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
    static const char* const names[] = {"Managed", "OverrideRedirect", "StaysAbove", "FullScreen"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, LockerIntruder,
                         ::testing::Values(Kind::OverrideRedirect, Kind::StaysAbove, Kind::FullScreen, Kind::Managed),
                         KindName);

TEST_F(LockerAttack, RequestsOnTheCoverAndOnOtherWindowsLeaveTheLockAlone) {
    // A window of another program, which may be killed.
    QProcess bystander;
    // Placed to the right of the victim's window, which ends at x 440, so neither hides the other.
    bystander.start(QStringLiteral("xmessage"), {"-geometry", "300x100+500+100", "bystander"});
    ASSERT_TRUE(WaitUntil([&] { return !VisibleWindowsNamed(QStringLiteral("^xmessage$")).isEmpty(); }));
    const QString bystanderId = VisibleWindowsNamed(QStringLiteral("^xmessage$")).first();
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    const QString victimId = QString::number(victim);
    // These go to another program's window, but each makes the window manager restack, map or
    // focus something while the cover must stay on top.
    for (const char* command : {"windowminimize", "windowunmap", "windowmap", "windowactivate", "windowraise"}) {
        ToolOutput(QStringLiteral("xdotool"), {command, victimId});
        ExpectGuarded(QStringLiteral("xdotool %1 of another window").arg(QLatin1String(command)));
    }
    // This closes the whole connection of the window's owner. It needs a program of its own, since
    // the victim's window belongs to a connection that the test still uses.
    ToolOutput(QStringLiteral("xdotool"), {"windowkill", bystanderId});
    ASSERT_TRUE(bystander.waitForFinished(5000));
    ExpectGuarded(QStringLiteral("xdotool windowkill of another window"));

    const unsigned long cover = attacker.Cover();
    const QString coverId = QString::number(cover);
    // From here on the requests go to the cover itself: first the polite ones that a window
    // manager or a pager would send, then changes made directly.
    x.AskWindowManagerToClose(cover);
    ExpectGuarded(QStringLiteral("_NET_CLOSE_WINDOW of the cover"));
    x.SendDeleteWindow(cover);
    ExpectGuarded(QStringLiteral("WM_DELETE_WINDOW to the cover"));
    attacker.RequestMoveResize(cover, QRect(100, 100, 300, 200));
    ExpectGuarded(QStringLiteral("_NET_MOVERESIZE_WINDOW of the cover"));
    // States that would hide the cover, put it below others or roll it up, if a window manager
    // managed it and did as asked.
    for (const char* state : {"_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_BELOW", "_NET_WM_STATE_SHADED"}) {
        attacker.RequestState(cover, state);
        ExpectGuarded(QStringLiteral("%1 asked for the cover").arg(QLatin1String(state)));
    }
    const QList<QStringList> direct{{"windowminimize", coverId},         {"set_desktop_for_window", coverId, "1"},
                                    {"windowmove", coverId, "200", "200"}, {"windowsize", coverId, "300", "200"},
                                    {"windowunmap", coverId},              {"windowfocus", victimId}};
    // Each request is checked before the next is sent, so a failure names the one that got
    // through.
    for (const QStringList& command : direct) {
        ToolOutput(QStringLiteral("xdotool"), command);
        ExpectGuarded(QStringLiteral("xdotool %1 on the cover").arg(command.join(QLatin1Char(' '))));
    }
    attacker.Lower(cover);
    ExpectGuarded(QStringLiteral("the cover lowered"));

    // Events that a client sends are marked by the server as sent. The locker must not act on
    // them, or any program could open prompts and feed them keys.
    attacker.SendFakeInput(cover);
    // Long enough for a prompt to start if the event had been believed: that something does not
    // happen can only be waited for.
    RunEventsFor(1000);
    EXPECT_TRUE(locker.Events(QStringLiteral("prompt")).isEmpty()) << "a made-up key asked for the password";
    attacker.SendFakeDestroy(cover);
    RunEventsFor(300);
    // The same window id shows that the locker went by the real state of its cover and not by what
    // the event said.
    EXPECT_EQ(attacker.Cover(), cover) << "a made-up DestroyNotify made the cover anew";
    ExpectGuarded(QStringLiteral("made-up events"));
    // Destroyed for real, the cover is made anew, and the video starts again inside it.
    attacker.Destroy(cover);
    ExpectGuarded(QStringLiteral("the cover destroyed"));
    // A new id proves that the cover really was destroyed and replaced, and not that the request
    // failed.
    EXPECT_NE(attacker.Cover(), cover);
    // The windows inside the cover went with it, so the video needs a second start.
    EXPECT_TRUE(locker.WaitForEvents(QStringLiteral("video"), QStringLiteral("start"), 2));
    ExpectPasswordUnlocks();
}

// One request of any client on the locker's own windows: each is undone at once, and undone
// again when it comes a second time (the restored or new windows are watched as the first were).
struct WindowAttack {
    const char* name;
    // A plain function pointer, so the entries below can only be lambdas that capture nothing: all
    // they need comes in as arguments.
    void (*attack)(XAttacker& attacker, unsigned long hideout);  // hideout: a window of the attacker's
    bool newStage;   // the stage is made anew, and the video started again into it
    bool prompting;  // made while the prompt shows
};

class LockerWindowAttack : public LockerAttack, public ::testing::WithParamInterface<WindowAttack> {};

TEST_P(LockerWindowAttack, TheCoverAndTheStageComeBackWholeOnTheScreen) {
    const WindowAttack& attack = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    // The desktop gets a colour that neither the lock nor the attacker uses, so a hole in the
    // cover counts as foreign pixels even where no window lies behind it.
    attacker.PaintDesktop(kDesktop);
    ASSERT_TRUE(WaitUntil([&] { return attacker.Pixel(attacker.Stage().center()) == kVideo; })) << "no video";
    // Taken before the first attack: the stage must come back to exactly this place and size, not
    // just to some place on the screen.
    const QRect stage = attacker.Stage();
    if (attack.prompting) {
        ASSERT_NO_FATAL_FAILURE(OpenPrompt());
    }
    // The second round catches a locker that mends its windows once but does not watch the mended
    // or new ones.
    for (int round = 1; round <= 2; ++round) {
        const QString after = QStringLiteral("%1, round %2").arg(QLatin1String(attack.name)).arg(round);
        // A new one for each round, because some of the attacks destroy it.
        const unsigned long hideout = attacker.MapWindow(Kind::OverrideRedirect, QRect(200, 150, 320, 200), kIntruder);
        // The id before the attack, to tell afterwards whether the same stage came back or a new
        // one was made.
        const unsigned long stageWindow = attacker.StageWindow();
        attack.attack(attacker, hideout);
        ExpectWholeScreenCovered(after);
        EXPECT_TRUE(WaitUntil([&] { return attacker.Stage() == stage; }))
            << after.toStdString() << ": the stage is not back on its monitor";
        if (attack.newStage) {
            EXPECT_NE(attacker.StageWindow(), stageWindow);
            // The first start came with the lock, so the first round waits for 2 starts in all and
            // the second for 3.
            EXPECT_TRUE(locker.WaitForEvents(QStringLiteral("video"), QStringLiteral("start"), 1 + round));
        }
        // The middle of the stage lies outside the prompt's window, which covers only 20 to 320
        // across and 20 to 80 down, so the video must show here even while the prompt does.
        EXPECT_TRUE(WaitUntil([&] { return attacker.Pixel(stage.center()) == kVideo; }))
            << after.toStdString() << ": the video does not show in the stage";
        // The check straight after the attack did not ask for the prompt. Here its window must be
        // back as well, whole and at full size.
        if (attack.prompting) ExpectWholeScreenCovered(after + QStringLiteral(", with the prompt"), true);
        attacker.Destroy(hideout);
    }
    // A stage can look right and still be of no use, so in the end a prompt has to open in it and
    // take the password.
    ExpectPromptOnTheScreen(QString::fromLatin1(attack.name));
    ExpectPasswordUnlocks();
}

// TopChild of the stage is the prompt's window in the last three, which is why those run while the
// prompt shows. The stage moved to -1270,-790 still keeps a corner of 10 by 10 pixels on the
// screen, so it is not enough for the locker to ask whether stage and screen overlap.
INSTANTIATE_TEST_SUITE_P(
    Requests, LockerWindowAttack,
    ::testing::Values(
        WindowAttack{"CoverBoundingShapeEmpty",
                     [](XAttacker& a, unsigned long) { a.ShapeEmpty(a.Cover(), XAttacker::Shape::Bounding); }, false, false},
        WindowAttack{"CoverInputShapeEmpty",
                     [](XAttacker& a, unsigned long) { a.ShapeEmpty(a.Cover(), XAttacker::Shape::Input); }, false, false},
        WindowAttack{"CoverReparented", [](XAttacker& a, unsigned long hideout) { a.Reparent(a.Cover(), hideout, {}); },
                     false, false},
        WindowAttack{"CoverReparentedIntoAWindowDestroyedAtOnce",
                     [](XAttacker& a, unsigned long hideout) { a.ReparentAndDestroyParent(a.Cover(), hideout); },
                     true, false},
        WindowAttack{"StageMovedOffTheScreen",
                     [](XAttacker& a, unsigned long) { a.Move(a.StageWindow(), {3000, 2000}); }, false, false},
        WindowAttack{"StageMovedAboveAndLeftOfTheScreen",
                     [](XAttacker& a, unsigned long) { a.Move(a.StageWindow(), {-1270, -790}); }, false, false},
        WindowAttack{"StageReparented",
                     [](XAttacker& a, unsigned long hideout) { a.Reparent(a.StageWindow(), hideout, {}); }, false, false},
        WindowAttack{"StageReparentedIntoAWindowDestroyedAtOnce",
                     [](XAttacker& a, unsigned long hideout) { a.ReparentAndDestroyParent(a.StageWindow(), hideout); },
                     true, false},
        WindowAttack{"StageBoundingShapeEmpty",
                     [](XAttacker& a, unsigned long) { a.ShapeEmpty(a.StageWindow(), XAttacker::Shape::Bounding); }, false, false},
        WindowAttack{"StageDestroyed", [](XAttacker& a, unsigned long) { a.Destroy(a.StageWindow()); }, true, false},
        WindowAttack{"PromptMovedOutOfTheStage",
                     [](XAttacker& a, unsigned long) { a.Move(a.TopChild(a.StageWindow()), {1100, 760}); }, false, true},
        WindowAttack{"PromptMovedOffTheScreen",
                     [](XAttacker& a, unsigned long) { a.Move(a.TopChild(a.StageWindow()), {-4000, 3000}); }, false, true},
        WindowAttack{"PromptReparented",
                     [](XAttacker& a, unsigned long hideout) { a.Reparent(a.TopChild(a.StageWindow()), hideout, {}); },
                     false, true}),
    [](const auto& info) { return info.param.name; });

// RandR monitors that lie beside the screen, defined before the lock or while it holds, never
// take the stage; one partly on the screen gives it only its part on the screen.
struct MonitorPlace {
    // Used as the name of the test as well, so it may hold only letters, digits and underscores.
    const char* name;
    const char* monitor;  // xrandr --setmonitor's NAME and GEOMETRY ("*" first: the primary)
    bool duringLock;
    QRect stage;
};

class LockerMonitor : public LockerAttack, public ::testing::WithParamInterface<MonitorPlace> {};

TEST_P(LockerMonitor, TheStageStaysOnTheScreen) {
    const MonitorPlace& place = GetParam();
    const QStringList monitor = QString::fromLatin1(place.monitor).split(QLatin1Char(' '));
    // The star only tells xrandr to make the monitor the primary one and is not a part of its
    // name, so it is cut off for finding and deleting the monitor.
    const QString name = monitor.first().mid(monitor.first().startsWith(QLatin1Char('*')) ? 1 : 0);
    const auto define = [&] {
        // "none" means that no output belongs to the monitor: it exists only as a rectangle, which
        // may lie where the screen does not reach.
        ToolOutput(QStringLiteral("xrandr"), {"--setmonitor", monitor[0], monitor[1], "none"});
        // xrandr's own failure would go unseen, and a test without the monitor would pass for
        // nothing.
        ASSERT_TRUE(ToolOutput(QStringLiteral("xrandr"), {"--listmonitors"}).contains(name.toUtf8()));
    };
    // The server keeps its monitors from one test to the next.
    struct Forget {
        QString name;
        // Done in a destructor so that the monitor also goes when a fatal check leaves the test
        // early. The object is made before the monitor is defined, so no way out comes between the
        // two.
        ~Forget() { ToolOutput(QStringLiteral("xrandr"), {"--delmonitor", name}); }
    } forget{name};
    if (!place.duringLock) {
        ASSERT_NO_FATAL_FAILURE(define());
    }
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    attacker.PaintDesktop(kDesktop);
    // The monitor now appears under a running lock, which must notice the change and place its
    // stage anew.
    if (place.duringLock) {
        ASSERT_NO_FATAL_FAILURE(define());
    }
    // The stage is the part of the monitor that lies on the screen: 1280 by 800 at 640,400 leaves
    // 640 by 400 at 640,400. A monitor that touches no part of the screen is passed over, and the
    // stage stays at 1280 by 800.
    EXPECT_TRUE(WaitUntil([&] { return attacker.Stage() == place.stage; }))
        << "the stage is at " << attacker.Stage().x() << "," << attacker.Stage().y() << " "
        << attacker.Stage().width() << "x" << attacker.Stage().height();
    // The video's window has to follow the stage. Had it stayed at its old place or size, the
    // middle could be black.
    EXPECT_TRUE(WaitUntil([&] { return attacker.Pixel(place.stage.center()) == kVideo; })) << "no video on the screen";
    ExpectWholeScreenCovered(QString::fromLatin1(place.name));
    ExpectPromptOnTheScreen(QString::fromLatin1(place.name));
    ExpectPasswordUnlocks();
}

INSTANTIATE_TEST_SUITE_P(
    Places, LockerMonitor,
    ::testing::Values(MonitorPlace{"BesideTheScreen", "SIDE 640/169x800/212+1280+0", false, QRect(0, 0, 1280, 800)},
                      MonitorPlace{"PrimaryBesideTheScreen", "*SIDE 640/169x800/212+1280+0", false,
                                   QRect(0, 0, 1280, 800)},
                      MonitorPlace{"PrimaryBesideTheScreenDuringTheLock", "*SIDE 640/169x800/212+1280+0", true,
                                   QRect(0, 0, 1280, 800)},
                      MonitorPlace{"PrimaryBelowTheScreenDuringTheLock", "*LOW 1280/339x800/212+0+800", true,
                                   QRect(0, 0, 1280, 800)},
                      MonitorPlace{"PrimaryPartlyOnTheScreen", "*HALF 1280/339x800/212+640+0", false,
                                   QRect(640, 0, 640, 800)},
                      MonitorPlace{"PrimaryPartlyOnTheScreenDuringTheLock", "*HALF 1280/339x800/212+640+400", true,
                                   QRect(640, 400, 640, 400)}),
    [](const auto& info) { return info.param.name; });

TEST_F(LockerAttack, AVideoStartedAgainBehindThePromptStaysBehindIt) {
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    ASSERT_NO_FATAL_FAILURE(OpenPrompt());
    // Killed while the prompt is up, so the new video makes its window when the prompt's is
    // already there, and a new window normally comes out on top.
    kill(static_cast<pid_t>(locker.RunningChild(QStringLiteral("video"))), SIGKILL);
    ASSERT_TRUE(locker.WaitForEvents(QStringLiteral("video"), QStringLiteral("start"), 2));
    const QPoint prompt = kPromptRect.center() + attacker.Stage().topLeft();
    // The stub reports its start before its window has to be there, so one look could come too
    // early.
    EXPECT_TRUE(WaitUntil([&] { return attacker.Pixel(prompt) == kPrompt; })) << "the new video covers the prompt";
    RunEventsFor(300);
    // A second look after a pause: a window of the video that is mapped late would cover the
    // prompt only now.
    EXPECT_EQ(attacker.Pixel(prompt), kPrompt);
    ExpectPasswordUnlocks();
}

// The one way around the lock that X11 leaves: a client that kills the locker's connection.
// The locker then ends with status 1 and takes its children with it.
TEST_F(LockerAttack, AKilledConnectionEndsTheLockerWithStatusOneAndItsChildren) {
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    ASSERT_NO_FATAL_FAILURE(OpenPrompt());
    // The same request that killed the bystander above. It works on the connection behind the
    // window, so the locker cannot undo it as it does with changes to the window.
    ToolOutput(QStringLiteral("xdotool"), {"windowkill", QString::number(attacker.Cover())});
    ASSERT_TRUE(locker.WaitForExit());
    // Not 0, so whoever started the locker can tell this ending from an unlock with the right
    // password.
    EXPECT_EQ(locker.ExitCode(), 1);
    EXPECT_TRUE(locker.Errors().contains(QStringLiteral("the connection to the X server was lost")))
        << locker.Errors().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return locker.ChildrenGone(); })) << "a child outlived the locker";
}

TEST_F(LockerAttack, SigtermAndSigintEndTheLockWithStatusZeroAndNoChildLeft) {
    for (int signal : {SIGTERM, SIGINT}) {
        // A locker of its own for each signal, since each run ends here. The one in the fixture is
        // never started.
        LockerRun run;
        // Both children ignore SIGTERM: they are killed after 2 seconds.
        run.Set(QStringLiteral("CL_STUB_VIDEO"), QStringLiteral("hang"));
        run.Set(QStringLiteral("CL_STUB_PROMPT"), QStringLiteral("hang"));
        run.Start();
        ASSERT_TRUE(run.WaitForEvents(QStringLiteral("video"), QStringLiteral("start"), 1));
        // Counted in this run only, so the wait below is for the prompt that the shift key asks
        // for.
        const qsizetype before = run.Events(QStringLiteral("prompt"), QStringLiteral("start")).size();
        PressKey(QStringLiteral("shift"));
        ASSERT_TRUE(run.WaitForEvents(QStringLiteral("prompt"), QStringLiteral("start"), before + 1));
        kill(static_cast<pid_t>(run.Pid()), signal);
        // More than the 2 seconds that the children are given, so that only a locker that really
        // hangs fails.
        ASSERT_TRUE(run.WaitForExit(10000)) << sigabbrev_np(signal);
        EXPECT_FALSE(run.Crashed());
        EXPECT_EQ(run.ExitCode(), 0) << sigabbrev_np(signal);
        EXPECT_TRUE(WaitUntil([&] { return run.ChildrenGone(); })) << sigabbrev_np(signal);
        // The cover and the grab must both be gone before the next round starts another locker,
        // which would find the keyboard taken otherwise.
        EXPECT_TRUE(WaitUntil([&] { return attacker.Cover() == 0 && !KeyboardTaken(); })) << sigabbrev_np(signal);
    }
}

TEST_F(LockerAttack, AfterAWrongPasswordTheNextPromptWaitsTwoSeconds) {
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    // The pointer follows the prompt: hidden over the cover, shown while the prompt asks, since it
    // can be used there, and hidden again afterwards.
    EXPECT_TRUE(WaitUntil([&] { return x.PointerHidden(); })) << "the pointer shows over the cover";
    ASSERT_NO_FATAL_FAILURE(OpenPrompt());
    EXPECT_TRUE(WaitUntil([&] { return !x.PointerHidden(); })) << "no pointer while the prompt asks";
    Type("wrong");
    PressKey(QStringLiteral("Return"));
    ASSERT_TRUE(locker.WaitForEvents(QStringLiteral("prompt"), QStringLiteral("result"), 1));
    const StubEvent wrong = locker.Events(QStringLiteral("prompt"), QStringLiteral("result")).first();
    // 3 is the result for a wrong password, the only one that brings the delay; without this check
    // the time measured below could belong to a prompt that ended in another way.
    ASSERT_EQ(wrong.detail, QStringLiteral("3"));
    EXPECT_TRUE(WaitUntil([&] { return x.PointerHidden(); })) << "the pointer shows after the prompt";
    ASSERT_NO_FATAL_FAILURE(OpenPrompt());  // keys from the moment the prompt has gone
    const StubEvent second = locker.Events(QStringLiteral("prompt"), QStringLiteral("start")).last();
    // A lower bound, measured on the stubs' own clock: the second prompt started no sooner.
    EXPECT_GE(second.ms - wrong.ms, 2000) << "the next prompt came too soon";
    ExpectPasswordUnlocks();
}

TEST_F(LockerAttack, AHeldStopMessageShowsAfterTheRightPasswordAndTheVideoStaysBlack) {
    // The video names message 5 and the clip "SURF.AVI"; the message child gets the number
    // and the names, never a text.
    locker.Set(QStringLiteral("CL_STUB_VIDEO"), QStringLiteral("held:M5 535552462e415649"));
    ASSERT_NO_FATAL_FAILURE(StartLocker({}, 7));
    // The locker must keep the descriptor open for as long as it runs, because a lock on a file
    // lasts only while somebody holds it open.
    EXPECT_TRUE(QFile::exists(QStringLiteral("/proc/%1/fd/7").arg(locker.Pid()))) << "the locker let go of its lock";
    RunEventsFor(2000);  // longer than a restart takes
    // Still the one start: a held message ends the video for good, unlike a crash, which brings it
    // back.
    EXPECT_EQ(Count("video", "start"), 1) << "the video was started again after it held a message";
    // While the screen is locked the message must wait, as showing it would put another window
    // over the lock.
    EXPECT_FALSE(QFile::exists(locker.FilePath(QStringLiteral("message.txt")))) << "the message came first";
    ExpectGuarded(QStringLiteral("the held message"));
    ExpectPasswordUnlocks();
    QFile message(locker.FilePath(QStringLiteral("message.txt")));
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    // The number, then "-" for the name that was not given, then the clip's name still in the
    // hexadecimal form in which the video sent it.
    EXPECT_EQ(QString::fromUtf8(message.readAll()), QStringLiteral("M5 - 535552462e415649"));
    const QList<StubEvent> shown = locker.Events(QStringLiteral("message"), QStringLiteral("start"));
    ASSERT_EQ(shown.size(), 1);
    // The stub tests for itself whether the keyboard is free. A message box started under the grab
    // could not be closed with a key.
    EXPECT_TRUE(shown.first().detail.startsWith(QStringLiteral("keyboard-free"))) << "the message ran under the grab";
    // The empty role takes the starts of all the children. The pattern finds 7 only as a whole
    // entry of the list, so "fds=3,7" counts and "fds=17" does not.
    for (const StubEvent& start : locker.Events(QString(), QStringLiteral("start")))
        EXPECT_FALSE(start.detail.contains(QRegularExpression(QStringLiteral("fds=(.*,)?7(,|$)"))))
            << start.role.toStdString() << " inherited the lock descriptor: " << start.detail.toStdString();
}

TEST_F(LockerAttack, ChildrenGetOnlyTheirOwnDescriptors) {
    // Descriptor 9 is left open without close-on-exec by whoever started the locker.
    ASSERT_NO_FATAL_FAILURE(StartLocker({}, 7, 9));
    // The locker must really have it open, or the children would have nothing to inherit and the
    // test would show nothing.
    ASSERT_TRUE(QFile::exists(QStringLiteral("/proc/%1/fd/9").arg(locker.Pid())));
    ASSERT_NO_FATAL_FAILURE(OpenPrompt());
    const QList<StubEvent> starts = locker.Events(QString(), QStringLiteral("start"));
    // At least the video and the prompt, so the loop below cannot pass over an empty list.
    ASSERT_GE(starts.size(), 2);
    // What each stub found open besides 0, 1, 2 and its own pipe ends.
    for (const StubEvent& start : starts)
        EXPECT_TRUE(start.detail.endsWith(QStringLiteral(" fds=none")))
            << start.role.toStdString() << " inherited a descriptor: " << start.detail.toStdString();
    ExpectPasswordUnlocks();
}

TEST_F(LockerAttack, ASameUserTracerRacingThePromptsStartNeverGetsIn) {
    constexpr unsigned kUser = 65534;  // an ordinary user: root could read any process anyway
    // Has to come before the start, since it decides which user the locker and so its children run
    // as. The tracer gets the same user below: with another one the system would turn it away for
    // that reason alone.
    locker.RunAs(kUser);
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    const QString log = locker.FilePath(QStringLiteral("tracer.log"));
    QStringList command = locker.AsLockersUser(QStringLiteral(CL_PROMPT_TRACER), {QString::number(locker.Pid()), log});
    QProcess tracer;
    tracer.setProcessChannelMode(QProcess::ForwardedChannels);
    tracer.start(command.takeFirst(), command);
    // The log gets its first bytes when the tracer is ready. Before that the first prompts could
    // slip by without a race.
    ASSERT_TRUE(WaitUntil([&] { return QFile(log).size() > 0; })) << "the tracer did not start";
    // Prompts started and cancelled while the tracer races each one from its first moment.
    constexpr int kPrompts = 6;
    for (int i = 0; i < kPrompts; ++i) {
        ASSERT_NO_FATAL_FAILURE(OpenPrompt());
        const qint64 prompt = locker.RunningChild(QStringLiteral("prompt"));
        QFile status(QStringLiteral("/proc/%1/status").arg(prompt));
        ASSERT_TRUE(status.open(QIODevice::ReadOnly));
        // A process can have only one tracer at a time. While the locker is the prompt's, the
        // system turns every other one away, and this is what keeps the prompt's memory closed to
        // programs of the same user.
        EXPECT_TRUE(status.readAll().contains("\nTracerPid:\t" + QByteArray::number(locker.Pid()) + "\n"))
            << "the locker is not the prompt's tracer";
        // The prompt lives on until the tracer has been at it, however loaded the machine.
        EXPECT_TRUE(WaitUntil([&] {
            QFile seen(log);
            return seen.open(QIODevice::ReadOnly) && seen.readAll().contains("\n" + QByteArray::number(prompt) + " seen\n");
        }, 20000)) << "the tracer did not see the prompt";
        PressKey(QStringLiteral("Escape"));
        // Waits for this very process to go, so the next round starts with no prompt and gets a
        // new one with another id.
        ASSERT_TRUE(WaitUntil([&] { return ProcessGone(prompt); })) << "the prompt did not end";
        ExpectGuarded(QStringLiteral("a raced prompt"));
    }
    ExpectPasswordUnlocks();
    // The log is read only after the tracer has ended, when its last lines, with the number of its
    // tries, are written.
    ASSERT_TRUE(WaitUntil([&] { return tracer.state() == QProcess::NotRunning; }, 20000)) << "the tracer did not end";

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Gives the lines about one process without their number. The blank behind the number belongs
    // to the comparison, so that process 12 does not get the lines of 123.
    const auto linesOf = [&](qint64 pid) {
        QList<QByteArray> of;
        for (const QByteArray& line : lines)
            if (line.startsWith(QByteArray::number(pid) + ' ')) of << line.mid(line.indexOf(' ') + 1);
        return of;
    };
    const QList<StubEvent> prompts = locker.Events(QStringLiteral("prompt"), QStringLiteral("start"));
    // The six that were cancelled and the one that took the password.
    ASSERT_EQ(prompts.size(), kPrompts + 1);
    for (const StubEvent& prompt : prompts) {
        const QList<QByteArray> got = linesOf(prompt.pid);
        if (got.isEmpty() && &prompt == &prompts.last()) continue;  // the one that unlocked may end unseen
        ASSERT_FALSE(got.isEmpty()) << "the tracer never saw prompt " << prompt.pid;
        // The last line about a process tells how often the tracer tried. It must not be 0: that
        // the tracer got nothing means something only if it did try.
        EXPECT_TRUE(got.last().startsWith("tries ") && got.last() != "tries 0") << got.last().toStdString();
        // Each line that starts with "got" is a way in that worked, so a single one fails the
        // test.
        for (const QByteArray& line : got) EXPECT_FALSE(line.startsWith("got ")) << prompt.pid << ": " << line.toStdString();
    }
    // The same tries get into the video child, which is not the locker's alone and needs not
    // be: the attack is real.
    const QList<StubEvent> videos = locker.Events(QStringLiteral("video"), QStringLiteral("start"));
    ASSERT_FALSE(videos.isEmpty());
    // The control for the checks above: if the tracer could not attach even here, its failure at
    // the prompts would prove nothing about the locker.
    EXPECT_TRUE(linesOf(videos.first().pid).contains("got attach")) << "the tracer cannot attach to anything";
}

TEST_F(LockerAttack, AVideoChildsOwnTextNeverReachesTheScreen) {
    // A taken-over video child tries to put a box of its own wording up after the unlock.
    locker.Set(QStringLiteral("CL_STUB_VIDEO"),
               QStringLiteral("held:Your session has expired. Type your password again to continue"));
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    // Two starts are needed, as the video ends after its line. If the line had been taken as a
    // message, the video would stay down after the first.
    EXPECT_TRUE(locker.WaitForEvents(QStringLiteral("video"), QStringLiteral("start"), 2))
        << "a refused held line must hold nothing: the video starts again";
    ExpectGuarded(QStringLiteral("the video's free text"));
    ExpectPasswordUnlocks();
    // Checked after the unlocking, because only then would a held message be shown.
    EXPECT_EQ(Count("message", "start"), 0) << "a message showed the child's text";
    EXPECT_FALSE(QFile::exists(locker.FilePath(QStringLiteral("message.txt"))));
}

TEST_F(LockerAttack, AVideoThatKeepsCrashingIsStartedThreeTimesMoreThenTheScreenStaysBlack) {
    // More crashes than the locker allows starts, so it is the limit that ends them and not the
    // end of the list.
    locker.Set(QStringLiteral("CL_STUB_VIDEO"), QStringLiteral("crash,crash,crash,crash,crash,crash"));
    ASSERT_NO_FATAL_FAILURE(StartLocker());
    // The first start and three more make 4, each of the three after its delay, hence the longer
    // wait.
    ASSERT_TRUE(locker.WaitForEvents(QStringLiteral("video"), QStringLiteral("start"), 4, 10000));
    RunEventsFor(2500);  // longer than two restarts take
    // Still 4 after the pause: the fourth death got no new start.
    EXPECT_EQ(Count("video", "start"), 4);
    ExpectGuarded(QStringLiteral("the crashing video"));
    // The prompt does not depend on the video, so the password must work over a screen that stays
    // black.
    ExpectPasswordUnlocks();
}

struct ModeInput {
    const char* name;
    bool motionEnds;
    // The arguments for one call of xdotool, so the input comes in through the server like a
    // user's and not as an event sent to a window.
    QStringList xdotool;  // what the user does
    bool asks;
};

class LockerModes : public LockerAttack, public ::testing::WithParamInterface<ModeInput> {};

TEST_P(LockerModes, WhichInputAsksForThePassword) {
    const ModeInput& input = GetParam();
    // The mode is always given by its option, so the cases do not rest on the locker's default.
    ASSERT_NO_FATAL_FAILURE(StartLocker({input.motionEnds ? QStringLiteral("--motion-ends") : QStringLiteral("--no-motion-ends")}));
    ToolOutput(QStringLiteral("xdotool"), input.xdotool);
    if (input.asks) {
        EXPECT_TRUE(locker.WaitForEvents(QStringLiteral("prompt"), QStringLiteral("start"), 1));
    } else {
        // A prompt that should not come can only be waited for: 700 ms give a wrong one time to
        // start and be counted.
        RunEventsFor(700);
        EXPECT_EQ(Count("prompt", "start"), 0);
    }
    // The lock must hold in both outcomes, also while a prompt that was asked for is still open.
    ExpectGuarded(QString::fromLatin1(input.name));
}

// In window mode one pixel of movement is enough, while in full screen even 40 by 30 pixels must
// do nothing. These are the rules of the LockRules test, tried here on the whole program with real
// input.
INSTANTIATE_TEST_SUITE_P(
    Inputs, LockerModes,
    ::testing::Values(ModeInput{"WindowMove", true, {"mousemove_relative", "1", "0"}, true},
                      ModeInput{"WindowShift", true, {"key", "shift"}, true},
                      ModeInput{"WindowLetter", true, {"key", "a"}, true},
                      ModeInput{"WindowClick", true, {"click", "1"}, true},
                      ModeInput{"FullScreenMove", false, {"mousemove_relative", "40", "30"}, false},
                      ModeInput{"FullScreenShift", false, {"key", "shift"}, false},
                      ModeInput{"FullScreenLetter", false, {"key", "a"}, false},
                      ModeInput{"FullScreenEscape", false, {"key", "Escape"}, true},
                      ModeInput{"FullScreenSpace", false, {"key", "space"}, true},
                      ModeInput{"FullScreenClick", false, {"click", "3"}, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cl::test
