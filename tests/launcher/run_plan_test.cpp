// The launcher's plan: the kind of run from the arguments and the environment, decided once
// and without a display; and the sockets that tell whether a display answers.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "launcher/run_plan.h"

namespace cl::launch {
namespace {

using Args = std::vector<std::string>;

// An X11 desktop whose server answers, and nothing of Wayland.
RunFacts X11Desktop() {
    // The fields not set here keep the defaults of RunFacts. The first test also uses a plain
    // RunFacts as the environment where nothing is set, so a default must go on meaning "not set".
    RunFacts facts;
    facts.xDisplay = ":0";
    facts.xAnswers = true;
    return facts;
}

// A Wayland session with Xwayland.
RunFacts WaylandSession() {
    // Built on the X11 desktop, so both displays answer at once. A test that wants a refusal here
    // must therefore silence both of them, and one that wants X11 has to ask for it or silence
    // Wayland.
    RunFacts facts = X11Desktop();
    facts.waylandDisplay = "wayland-1";
    facts.waylandAnswers = true;
    return facts;
}

// A template, because each lambda has a type of its own. The facts come in by value and go out by
// value: the change edits a copy, so the shared x11 and wayland constants stay the same for the
// rows that follow, and the call can stand inside a table row.
template <typename Change>
RunFacts With(RunFacts facts, Change change) {
    change(facts);
    return facts;
}

// The rows also fix the order of the decisions: help wins over version, both win over the need for
// a display, "/c" wins over a host's window, and the host's window wins over Wayland. A change to
// that order in PlanFor shows up as a wrong kind in one of the mixed rows.
TEST(PlanForTest, OneKindOfRunForEachArgumentsAndEnvironment) {
    const RunFacts x11 = X11Desktop();
    const RunFacts wayland = WaylandSession();
    // Neither display is named and neither answers. Help and version must still give a plan here,
    // while a saver or the setup window must be refused.
    const RunFacts nothing;
    // Platform, window and problem have defaults, so a row for a plain X11 run can stop after its
    // kind and still has its platform and window compared.
    const struct {
        const char* name;
        Args arguments;
        RunFacts facts;
        PlanKind kind;
        // X11 is the fallback, so the rows that ask for xcb or offscreen in a Wayland session also
        // check that the platform went back to X11, without saying so.
        Platform platform = Platform::X11;
        std::uint32_t hostWindow = 0;
        // Looked up with find, and an empty string is found in everything. A row that expects a
        // refusal must therefore give some words, or its message is not tested at all.
        const char* problem = "";  // a part of the refusal's words
    } cases[] = {
        // Only the exact argument string "/c" configures.
        {"/c", {"/c"}, x11, PlanKind::Setup},
        {"/C", {"/C"}, x11, PlanKind::X11Saver},
        {"/c:1234", {"/c:1234"}, x11, PlanKind::X11Saver},
        {"no arguments", {}, x11, PlanKind::X11Saver},
        {"/s", {"/s"}, x11, PlanKind::X11Saver},
        {"a blank before /c", {" /c"}, x11, PlanKind::X11Saver},
        {"a blank after /c", {"/c "}, x11, PlanKind::X11Saver},
        {"/c and more, joined by a blank", {"/c", "1234"}, x11, PlanKind::X11Saver},
        {"-c", {"-c"}, x11, PlanKind::X11Saver},
        {"an empty argument", {""}, x11, PlanKind::X11Saver},
        // Help and version print, whatever else is given, and need no display.
        {"--help", {"--help"}, nothing, PlanKind::Help},
        {"-h", {"-h"}, nothing, PlanKind::Help},
        {"--help among others", {"/s", "--help"}, x11, PlanKind::Help},
        {"--version", {"--version"}, nothing, PlanKind::Version},
        {"help before version", {"--version", "-h"}, x11, PlanKind::Help},
        {"--HELP is an argument like any other", {"--HELP"}, x11, PlanKind::X11Saver},
        // Wayland only with a display that answers and no other platform asked for.
        {"a Wayland session", {"/s"}, wayland, PlanKind::WaylandSaver, Platform::Wayland},
        {"the setup window on Wayland", {"/c"}, wayland, PlanKind::Setup, Platform::Wayland},
        {"wayland asked for", {}, With(wayland, [](RunFacts& f) { f.qpaPlatform = "wayland"; }),
         PlanKind::WaylandSaver, Platform::Wayland},
        {"wayland-egl asked for", {}, With(wayland, [](RunFacts& f) { f.qpaPlatform = "wayland-egl"; }),
         PlanKind::WaylandSaver, Platform::Wayland},
        {"wayland first in a list", {}, With(wayland, [](RunFacts& f) { f.qpaPlatform = "wayland;xcb"; }),
         PlanKind::WaylandSaver, Platform::Wayland},
        {"Xwayland asked for", {}, With(wayland, [](RunFacts& f) { f.qpaPlatform = "xcb"; }), PlanKind::X11Saver},
        {"offscreen asked for", {}, With(wayland, [](RunFacts& f) { f.qpaPlatform = "offscreen"; }),
         PlanKind::X11Saver},
        {"wayland asked for without a display", {}, With(x11, [](RunFacts& f) { f.qpaPlatform = "wayland"; }),
         PlanKind::X11Saver},
        {"a blank Wayland display name", {}, With(wayland, [](RunFacts& f) { f.waylandDisplay = "  "; }),
         PlanKind::X11Saver},
        {"a Wayland display that does not answer", {}, With(wayland, [](RunFacts& f) { f.waylandAnswers = false; }),
         PlanKind::X11Saver},
        // A host's window, from XScreenSaver's argument or the environment; always X11.
        {"XSCREENSAVER_WINDOW", {}, With(x11, [](RunFacts& f) { f.hostWindow = "0x400001"; }), PlanKind::Hosted,
         Platform::X11, 0x400001},
        {"XSCREENSAVER_WINDOW in decimal", {"/s"}, With(x11, [](RunFacts& f) { f.hostWindow = "4194305"; }),
         PlanKind::Hosted, Platform::X11, 0x400001},
        {"-window-id", {"-window-id", "0x600002"}, x11, PlanKind::Hosted, Platform::X11, 0x600002},
        {"-window-id after -root", {"-root", "-window-id", "77"}, x11, PlanKind::Hosted, Platform::X11, 77},
        {"-window-id before the environment",
         {"-window-id", "0x600002"}, With(x11, [](RunFacts& f) { f.hostWindow = "0x400001"; }), PlanKind::Hosted,
         Platform::X11, 0x600002},
        {"a host's window in a Wayland session", {}, With(wayland, [](RunFacts& f) { f.hostWindow = "0x400001"; }),
         PlanKind::Hosted, Platform::X11, 0x400001},
        {"the setup window with a host's window set", {"/c"},
         With(x11, [](RunFacts& f) { f.hostWindow = "0x400001"; }), PlanKind::Setup},
        {"XSCREENSAVER_WINDOW that is no id", {}, With(x11, [](RunFacts& f) { f.hostWindow = "zz"; }),
         PlanKind::Refused, Platform::X11, 0, "XSCREENSAVER_WINDOW=\"zz\" is no window id"},
        {"XSCREENSAVER_WINDOW set empty", {}, With(x11, [](RunFacts& f) { f.hostWindow = ""; }), PlanKind::Refused,
         Platform::X11, 0, "is no window id"},
        {"-window-id that is no id", {"-window-id", "-5"}, x11, PlanKind::Refused, Platform::X11, 0,
         "-window-id -5 is no window id"},
        {"-window-id without a value", {"-window-id"}, x11, PlanKind::Refused, Platform::X11, 0,
         "-window-id needs a window id"},
        // No display: refused, with what was tried.
        {"nothing set", {"/s"}, nothing, PlanKind::Refused, Platform::X11, 0,
         "cannot open the display: DISPLAY is not set, WAYLAND_DISPLAY is not set"},
        {"the setup window without a display", {"/c"}, nothing, PlanKind::Refused, Platform::X11, 0,
         "cannot open the display"},
        {"neither answers", {},
         With(wayland, [](RunFacts& f) {
             // Only the answers are taken away and both names stay set, so the refusal has to say
             // that nobody answers at :0 and wayland-1 instead of saying that the variables are
             // not set.
             f.xAnswers = false;
             f.waylandAnswers = false;
         }),
         PlanKind::Refused, Platform::X11, 0,
         "no X server answers at DISPLAY=:0, no compositor answers at WAYLAND_DISPLAY=wayland-1"},
        {"a host's window without X", {"-window-id", "0x600002"},
         With(wayland, [](RunFacts& f) { f.xAnswers = false; }), PlanKind::Refused, Platform::X11, 0,
         "cannot open the display: no X server answers at DISPLAY=:0"},
    };
    // The rows share no state: each gets its own plan from its own arguments and facts, so they
    // may stand in any order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment is handed over as facts, so a row sets no variable and needs no running
        // server.
        const RunPlan plan = PlanFor(c.arguments, c.facts);
        EXPECT_EQ(plan.kind, c.kind);
        // For a refusal only the message is compared. Platform and window are left out, so nothing
        // here promises what a refused plan holds in them.
        if (c.kind == PlanKind::Refused) {
            EXPECT_NE(plan.problem.find(c.problem), std::string::npos) << plan.problem;
            continue;
        }
        // The reverse of the check above: a plan that can run must carry no message, so a caller
        // may tell the two apart by the text as well as by the kind.
        EXPECT_TRUE(plan.problem.empty()) << plan.problem;
        // These two open no display, so their platform and window mean nothing and are not
        // compared.
        if (c.kind == PlanKind::Help || c.kind == PlanKind::Version) continue;
        EXPECT_EQ(plan.platform, c.platform);
        // The hexadecimal and the decimal row must reach the same number, since 4194305 is
        // 0x400001. Rows without a host expect 0, which ParseWindowId refuses as an id and which
        // can therefore stand for "none".
        EXPECT_EQ(plan.hostWindow, c.hostWindow);
    }
}

// The answer depends on the plan and the facts together. "xcb" is needed where WAYLAND_DISPLAY is
// set but the plan is X11, as with a host's window or a compositor that does not answer; on a
// plain X11 desktop, or with a platform already asked for, Qt is told nothing.
TEST(QtPlatformForTest, QtIsToldThePlatformOnlyWhereItWouldChooseOtherwise) {
    const struct {
        const char* name;
        Args arguments;
        RunFacts facts;
        // No value means that Qt's own choice stands, which differs from an empty string; the
        // comparison below keeps the two apart.
        std::optional<std::string> qtPlatform;
    } cases[] = {
        {"an X11 session is left as it was", {}, X11Desktop(), std::nullopt},
        {"a Wayland session asks for wayland", {}, WaylandSession(), "wayland"},
        {"the setup window too", {"/c"}, WaylandSession(), "wayland"},
        {"a platform asked for is kept", {}, With(WaylandSession(), [](RunFacts& f) { f.qpaPlatform = "xcb"; }),
         std::nullopt},
        {"a host's window in a Wayland session stays on Xwayland", {},
         With(WaylandSession(), [](RunFacts& f) { f.hostWindow = "0x400001"; }), "xcb"},
        {"a display left from another session stays on X11", {},
         With(WaylandSession(), [](RunFacts& f) { f.waylandAnswers = false; }), "xcb"},
        {"help needs none", {"--help"}, WaylandSession(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both calls get the same facts. The plan alone would not do: an X11 plan gives no value
        // on the X11 desktop and "xcb" in a session that still names a Wayland display.
        EXPECT_EQ(QtPlatformFor(PlanFor(c.arguments, c.facts), c.facts), c.qtPlatform);
    }
}

// Blanks around the number are dropped, but not inside it. Hexadecimal needs its 0x, so "40002d"
// is refused. Leading zeros may make the text long, as the value counts: 4294967295 is the largest
// id that fits in 32 bits, and 4294967296 is refused instead of wrapping to 0, which is no id
// either.
TEST(ParseWindowIdTest, DecimalOrHexIdsAndNothingElse) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> id;
    } cases[] = {
        {"4194349", 4194349u},  {"0x40002d", 0x40002du}, {"0X40002D", 0x40002du}, {" 123\n", 123u},
        {"4294967295", 0xffffffffu}, {"0x00000000ff", 0xffu},
        {"", std::nullopt},     {"0", std::nullopt},     {"0x0", std::nullopt},   {"0x", std::nullopt},
        {"-5", std::nullopt},   {"+5", std::nullopt},    {"12 34", std::nullopt}, {"0x1g", std::nullopt},
        {"1e3", std::nullopt},  {"4294967296", std::nullopt}, {"abc", std::nullopt}, {"40002d", std::nullopt},
        {"0x100000000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseWindowId(c.text), c.id);
    }
}

// A listening Unix socket at a path, or in the abstract namespace, as a server's.
class Listener {
public:
    Listener(const std::string& path, bool abstract) {
        // Zeroed first: this supplies the zero that ends a path, and the leading zero byte that
        // marks an abstract name.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // An abstract name starts after its leading zero byte, so the copy begins at index 1; a
        // path begins at index 0.
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        // For an abstract name every byte within the length belongs to the name, so it must be
        // exact: "/tmp/.X11-unix/X900" has 19 characters and counts 1 + 19. A path counts its
        // closing zero instead, 19 + 1.
        const socklen_t length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Each step runs only if the one before it worked. Nothing ever accepts: a connection
        // waiting in the queue of 4 already counts as made for the client, which is all the probes
        // need.
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
              ::listen(fd_, 4) == 0;
    }
    ~Listener() {
        // Closing does not remove the socket file of a path, which the test below uses to stand
        // for a dead compositor. An abstract name goes away with its socket.
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return ok_; }

private:
    // Stays -1 if no socket was made, and the destructor then closes nothing.
    int fd_ = -1;
    bool ok_ = false;
};

TEST(DisplayAnswersTest, ASocketThatTakesConnectionsAnswersAndNothingElse) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const std::string dir = runtime.path().toStdString();
    // Declared after the directory, so it is closed before the directory is removed, and it
    // listens until the end of the test.
    const Listener compositor(dir + "/wayland-1", false);
    ASSERT_TRUE(compositor.Ok());
    {
        // After this block the file is still there but nobody listens. A probe that only looked
        // for the file would take it for a live display.
        const Listener gone(dir + "/wayland-gone", false);  // bound, then closed: a dead compositor
    }
    // A plain name is looked up in the runtime directory; the full path on the next line needs no
    // such directory, so that one may be empty.
    EXPECT_TRUE(WaylandDisplayAnswers("wayland-1", dir));
    EXPECT_TRUE(WaylandDisplayAnswers(dir + "/wayland-1", ""));
    EXPECT_FALSE(WaylandDisplayAnswers("wayland-gone", dir));
    EXPECT_FALSE(WaylandDisplayAnswers("wayland-9", dir));
    // A plain name without a runtime directory leads nowhere, even though a compositor of that
    // name listens.
    EXPECT_FALSE(WaylandDisplayAnswers("wayland-1", ""));
    EXPECT_FALSE(WaylandDisplayAnswers("", dir));

    // An X display number no server of this machine uses, on the abstract socket X servers use.
    const int number = 900 + static_cast<int>(::getpid() % 90);
    // The number lies between 900 and 989: a process id of 1234 leaves 64, which gives X964. Test
    // programs that run side by side thus seldom meet on one name.
    const Listener server("/tmp/.X11-unix/X" + std::to_string(number), true);
    ASSERT_TRUE(server.Ok());
    // Three spellings of one display: alone, with a screen number, which does not belong to the
    // socket's name, and with "unix" as the host, which means this machine.
    for (const std::string& name : {":" + std::to_string(number), ":" + std::to_string(number) + ".0",
                                    "unix:" + std::to_string(number)})
        EXPECT_TRUE(XDisplayAnswers(name)) << name;
    // The next number has no listener, and the other names hold no display number at all. Neither
    // kind may count as an answer.
    for (const std::string& name : {":" + std::to_string(number + 1), std::string(""), std::string(":"),
                                    std::string(":x"), std::string("nonsense")})
        EXPECT_FALSE(XDisplayAnswers(name)) << name;
    EXPECT_TRUE(XDisplayAnswers("otherhost:0"));  // told by the program that opens it
}

}  // namespace
}  // namespace cl::launch
