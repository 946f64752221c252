// The headless sway the Wayland tests stand on: its outputs, a Qt client covering them, input
// from the virtual devices reaching that client and sway's own bindings, and a clean end.
#include "wayland/sway_session.h"
#include "support/wait.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace cl::test {
namespace {

// A white desktop, so that black shows a window.
constexpr char kWhiteDesktop[] = "output * background #FFFFFF solid_color\n";

const QList<OutputSpec> kTwoOutputs{{QSize(1280, 720), QPoint(0, 0)}, {QSize(800, 600), QPoint(1280, 0)}};

class SwayHarnessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = SwaySession::MissingTools();
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString() << " not installed (scripts/install-deps.sh --test)";
    }
};

TEST_F(SwayHarnessTest, OutputsAreWhereAskedAndMoreCanBeAdded) {
    SwaySession session(kTwoOutputs);
    EXPECT_EQ(session.OutputNames(), (QStringList{QStringLiteral("HEADLESS-1"), QStringLiteral("HEADLESS-2")}));
    EXPECT_EQ(session.OutputGeometry(QStringLiteral("HEADLESS-1")), QRect(0, 0, 1280, 720));
    EXPECT_EQ(session.OutputGeometry(QStringLiteral("HEADLESS-2")), QRect(1280, 0, 800, 600));
    EXPECT_EQ(session.Layout(), QRect(0, 0, 2080, 720));

    const QString added = session.AddOutput({QSize(640, 480), QPoint(2080, 0)});
    ASSERT_FALSE(added.isEmpty()) << session.Log();
    EXPECT_EQ(session.OutputNames().size(), 3);
    EXPECT_EQ(session.OutputGeometry(added), QRect(2080, 0, 640, 480));
    EXPECT_EQ(session.Picture(added).size(), QSize(640, 480));
}

TEST_F(SwayHarnessTest, AQtClientCoversEveryOutputAndGetsKeysAndClicks) {
    SwaySession session(kTwoOutputs, kWhiteDesktop);
    ASSERT_TRUE(WaitUntil([&] { return session.PixelAt(QPoint(1680, 300)) == Qt::white; }, 10000))
        << "the desktop is not white";

    ChildProcess window;
    ASSERT_TRUE(session.Start(window, session.RunnableCopy(QStringLiteral(CL_WAYLAND_TEST_WINDOW))));
    ASSERT_TRUE(window.WaitForOutput("shown 2\n", 20000)) << window.Log();
    for (const QString& output : session.OutputNames()) {
        SCOPED_TRACE(output.toStdString());
        EXPECT_TRUE(WaitUntil([&] { return AllBlack(session.Picture(output)); }, 10000));
    }

    // A click on the second output, then keys, reach the window. (sway draws the pointer
    // into the outputs' pictures once there is one.)
    VirtualInput input(session);
    ASSERT_TRUE(input.MoveTo(QPoint(1680, 300)));
    ASSERT_TRUE(input.Click());
    EXPECT_TRUE(window.WaitForOutput("click 1680 300\n")) << window.Log();
    ASSERT_TRUE(input.Key(QStringLiteral("a")));
    EXPECT_TRUE(window.WaitForOutput("key a\n")) << window.Log();
    ASSERT_TRUE(input.Key(QStringLiteral("Escape")));
    EXPECT_TRUE(window.WaitForOutput("key Esc\n")) << window.Log();

    // Over a window that does not hide it, the pointer shows: what a saver's hidden pointer is
    // measured against.
    EXPECT_FALSE(AllBlack(session.Picture(QStringLiteral("HEADLESS-2"), true)));
}

TEST_F(SwayHarnessTest, SwayBindingsFireFromTheVirtualKeyboard) {
    SwaySession session(kTwoOutputs, "bindsym Mod4+Return exec touch \"$XDG_RUNTIME_DIR/bound\"\n"
                                     "bindsym Mod4+n workspace next\n");
    VirtualInput input(session);
    ASSERT_TRUE(input.Key(QStringLiteral("Super_L+Return")));
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo::exists(session.FilePath(QStringLiteral("bound"))); }, 10000));
    const QString workspace = session.FocusedWorkspace();
    ASSERT_FALSE(workspace.isEmpty());
    ASSERT_TRUE(input.Key(QStringLiteral("Super_L+n")));
    EXPECT_TRUE(WaitUntil([&] { return session.FocusedWorkspace() != workspace; }, 10000));
    EXPECT_FALSE(input.Key(QStringLiteral("NoSuchKey")));
}

TEST_F(SwayHarnessTest, TheSessionsEndLeavesNoProcessAndNoDirectory) {
    QString runtimeDir;
    {
        SwaySession session({{QSize(640, 480), QPoint(0, 0)}}, "bindsym Mod4+s exec sleep 600\n");
        runtimeDir = session.RuntimeDir();
        VirtualInput input(session);
        ASSERT_TRUE(input.Key(QStringLiteral("Super_L+s")));
        // sway, the input devices and the program sway started
        ASSERT_TRUE(WaitUntil([&] { return ProcessesInSession(runtimeDir).size() >= 3; }, 10000));
    }
    EXPECT_TRUE(ProcessesInSession(runtimeDir).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(runtimeDir));
}

}  // namespace
}  // namespace cl::test
