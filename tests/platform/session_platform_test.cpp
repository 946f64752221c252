// The display system a run chooses from its environment, and the covers a Wayland run keeps
// as outputs come and go.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/output_covers.h"
#include "platform/session_platform.h"

namespace cl {
namespace {

// Checks how a run settles on X11 or Wayland, how that choice reaches Qt, and which outputs then
// need covers. ChooseSessionPlatform takes its facts in a struct, so its cases need no
// preparation. ApplySessionPlatform works on the real process environment, so its fixture saves
// the variables, offers a listening socket in a temporary directory and puts the variables back
// afterwards. The cover cases use plain strings for outputs and depend on neither.
TEST(ChooseSessionPlatformTest, WaylandOnlyWithAWaylandDisplayAndNoOtherPlatformAsked) {
    // The environment's values are the display name, the platform asked for, a host's X window,
    // the X locker's child and whether the display answers. The last may be left out and then
    // counts as true: "wayland-0" with nothing else against it gives Wayland, but X11 once that
    // value is false.
    const struct {
        const char* name;
        SessionEnvironment environment;
        SessionPlatform platform;
    } cases[] = {
        {"an X11 session", {"", "", false, false}, SessionPlatform::X11},
        {"a Wayland session", {"wayland-1", "", false, false}, SessionPlatform::Wayland},
        {"wayland asked for", {"wayland-0", "wayland", false, false}, SessionPlatform::Wayland},
        {"wayland-egl asked for", {"wayland-0", "wayland-egl", false, false}, SessionPlatform::Wayland},
        {"wayland first in a list", {"wayland-0", "wayland;xcb", false, false}, SessionPlatform::Wayland},
        {"Xwayland asked for", {"wayland-0", "xcb", false, false}, SessionPlatform::X11},
        {"offscreen asked for", {"wayland-0", "offscreen", false, false}, SessionPlatform::X11},
        {"wayland asked for without a display", {"", "wayland", false, false}, SessionPlatform::X11},
        {"a blank display name", {"  ", "", false, false}, SessionPlatform::X11},
        {"a host's X window", {"wayland-0", "", true, false}, SessionPlatform::X11},
        {"a child of the X locker", {"wayland-0", "", false, true}, SessionPlatform::X11},
        {"a display that does not answer", {"wayland-0", "", false, false, false}, SessionPlatform::X11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseSessionPlatform(c.environment), c.platform);
    }
}

// The environment of this process, put back after each case.
class ApplySessionPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything below changes them; XDG_RUNTIME_DIR is in the list because SetUp
        // itself replaces it.
        for (const char* name : kNames) saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        // A socket that takes connections, as a compositor's does, named wayland-1.
        ASSERT_TRUE(runtime_.isValid());
        // A Wayland display name is looked up in this directory, so "wayland-1" leads to the
        // socket below and "wayland-9" to nothing.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        const QByteArray path = QFile::encodeName(runtime_.filePath(QStringLiteral("wayland-1")));
        // Zeroed first, since the copy below brings no terminating null of its own.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        compositor_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(compositor_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        // Nothing here accepts connections: the kernel completes a connect from the backlog, which
        // is enough for a display that answers.
        ASSERT_EQ(::listen(compositor_, 4), 0);
    }
    void TearDown() override {
        for (const Saved& s : saved_) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
        // Comes after the variables are back, so that what IsWayland() reports follows the
        // restored environment and not the last case.
        ApplySessionPlatform(false);
        if (compositor_ >= 0) ::close(compositor_);
    }
    // nullptr removes the variable, which differs from setting it to an empty string.
    static void Set(const char* name, const char* value) {
        if (value == nullptr)
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    static constexpr const char* kNames[] = {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XSCREENSAVER_WINDOW",
                                             "XDG_RUNTIME_DIR"};
    QTemporaryDir runtime_;
    // Stays -1 until the socket is opened; TearDown also runs when SetUp stops at a failed
    // assertion, and then has nothing to close.
    int compositor_ = -1;
    struct Saved {
        const char* name;
        QByteArray value;
        // Needed beside value because qgetenv gives an empty array both for an unset variable and
        // for an empty one.
        bool set;
    };
    std::vector<Saved> saved_;
};

TEST_F(ApplySessionPlatformTest, QtIsToldThePlatformOnlyWhereItWouldChooseOtherwise) {
    const struct {
        const char* name;
        const char* waylandDisplay;
        const char* qpaPlatform;
        const char* hostWindow;
        bool wayland;
        const char* qpaAfter;  // nullptr: left unset
    } cases[] = {
        {"an X11 session is left as it was", nullptr, nullptr, nullptr, false, nullptr},
        {"a Wayland session asks for wayland", "wayland-1", nullptr, nullptr, true, "wayland"},
        {"a platform asked for is kept", "wayland-1", "xcb", nullptr, false, "xcb"},
        {"a host's window in a Wayland session stays on Xwayland", "wayland-1", nullptr, "0x400001", false, "xcb"},
        {"a display left from another session stays on X11", "wayland-9", nullptr, nullptr, false, "xcb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each variable is set again in each case because ApplySessionPlatform writes to the
        // environment: the second case leaves QT_QPA_PLATFORM at "wayland", which a later case
        // would otherwise read as a platform asked for.
        Set("WAYLAND_DISPLAY", c.waylandDisplay);
        Set("QT_QPA_PLATFORM", c.qpaPlatform);
        Set("XSCREENSAVER_WINDOW", c.hostWindow);
        const SessionPlatform platform = ApplySessionPlatform(false);
        EXPECT_EQ(platform == SessionPlatform::Wayland, c.wayland);
        EXPECT_EQ(IsWayland(), c.wayland);
        if (c.qpaAfter == nullptr)
            EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
        else
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.qpaAfter));
    }
}

TEST_F(ApplySessionPlatformTest, TheLockersChildStaysOnX11) {
    Set("WAYLAND_DISPLAY", "wayland-1");
    Set("QT_QPA_PLATFORM", nullptr);
    Set("XSCREENSAVER_WINDOW", nullptr);
    // With these same variables and false, the Wayland case above gets Wayland, so the argument
    // alone makes the difference here.
    EXPECT_EQ(ApplySessionPlatform(true), SessionPlatform::X11);
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
}

// Outputs by name; the player window holds the primary one.
TEST(ChangeCoversTest, EveryOutputButThePrimaryOneHasACoverAsOutputsComeAndGo) {
    using Outputs = QList<QString>;
    const struct {
        const char* name;
        Outputs outputs;
        QString primary;
        // The covers before the call, not the wanted ones. With outputs A and C, primary A and
        // covered B and C, C keeps its cover and only B is dropped.
        Outputs covered;
        Outputs add;
        Outputs drop;
    } cases[] = {
        {"one output needs none", {"A"}, "A", {}, {}, {}},
        {"the others at the start", {"A", "B", "C"}, "A", {}, {"B", "C"}, {}},
        {"an output added", {"A", "B", "C"}, "A", {"B"}, {"C"}, {}},
        {"an output removed", {"A", "C"}, "A", {"B", "C"}, {}, {"B"}},
        {"all but the primary removed", {"A"}, "A", {"B", "C"}, {}, {"B", "C"}},
        {"the primary removed: the next is the player's", {"B", "C"}, "B", {"B", "C"}, {}, {"B"}},
        {"a new primary: the old one is covered", {"A", "B"}, "B", {"B"}, {"A"}, {"B"}},
        {"nothing changed", {"A", "B"}, "A", {"B"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CoverChanges<QString> changes = ChangeCovers(c.outputs, c.primary, c.covered);
        EXPECT_EQ(changes.add, c.add);
        EXPECT_EQ(changes.drop, c.drop);
    }
}

}  // namespace
}  // namespace cl
