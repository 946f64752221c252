// swayidle, the idle launcher of Wayland desktops: on sway it runs its command once the seat
// has had no input for the idle time, and input holds it off. A stand-in that writes a line
// takes the saver's place, as "swayidle -w timeout 600 'cinelume /s'" runs the saver.
#include "wayland/sway_session.h"
#include "support/wait.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>

namespace cl::test {
namespace {

constexpr int kIdleSeconds = 2;

class SwayidleTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString missing = SwaySession::MissingTools();
        if (QStandardPaths::findExecutable(QStringLiteral("swayidle")).isEmpty()) missing += QStringLiteral(" swayidle");
        if (!missing.trimmed().isEmpty())
            GTEST_SKIP() << missing.trimmed().toStdString() << " not installed (scripts/install-deps.sh --test)";
    }

    // The lines the stand-ins wrote: "idle" when the idle time ran out, "resumed" on input after.
    QList<QByteArray> Log(const SwaySession& session) const {
        QFile file(session.FilePath(QStringLiteral("idle.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    }
    qsizetype Count(const SwaySession& session, const QByteArray& line) const { return Log(session).count(line); }
};

TEST_F(SwayidleTest, RunsItsCommandAfterTheIdleTimeAndInputHoldsItOff) {
    SwaySession session;
    VirtualInput input(session);
    ChildProcess idle;
    const QString log = QStringLiteral("\"$XDG_RUNTIME_DIR/idle.log\"");
    ASSERT_TRUE(session.Start(idle, QStringLiteral("swayidle"),
                              {QStringLiteral("-w"), QStringLiteral("timeout"), QString::number(kIdleSeconds),
                               QStringLiteral("echo idle >>") + log, QStringLiteral("resume"),
                               QStringLiteral("echo resumed >>") + log}));

    // Without input the command runs; the first key afterwards is the resume.
    ASSERT_TRUE(WaitUntil([&] { return Count(session, "idle") == 1 || !idle.Running(); }, 30000));
    ASSERT_TRUE(idle.Running()) << idle.Log();
    ASSERT_TRUE(input.Key(QStringLiteral("Shift_L")));
    ASSERT_TRUE(WaitUntil([&] { return Count(session, "resumed") == 1; }, 10000)) << idle.Log();

    // Keys every quarter of a second, for three idle times: the command does not run again. A
    // stretch whose keys came too far apart on a loaded machine proves nothing and is redone.
    bool heldOff = false;
    for (int stretch = 0; stretch < 3 && !heldOff; ++stretch) {
        const qsizetype before = Count(session, "idle");
        qint64 longestGap = 0;
        QElapsedTimer sinceKey;
        sinceKey.start();
        QDeadlineTimer stretchEnd(3 * kIdleSeconds * 1000);
        while (!stretchEnd.hasExpired()) {
            RunEventsFor(250);
            ASSERT_TRUE(input.Key(QStringLiteral("Shift_L")));
            longestGap = std::max(longestGap, sinceKey.restart());
        }
        if (longestGap >= kIdleSeconds * 1000 / 2) continue;
        EXPECT_EQ(Count(session, "idle"), before) << "the command ran while keys came";
        heldOff = true;
    }
    EXPECT_TRUE(heldOff) << "no stretch of keys came close enough together";

    // Once the keys stop, the idle time runs out again.
    const qsizetype ran = Count(session, "idle");
    EXPECT_TRUE(WaitUntil([&] { return Count(session, "idle") > ran; }, 30000));
}

}  // namespace
}  // namespace cl::test
