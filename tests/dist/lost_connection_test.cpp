// A program whose X server goes away ends at once with a plain exit status: no abort, no core
// dump, no exit handlers running beside other threads.
#include "dist/x_server.h"
#include "platform/x_connection_guard.h"
#include "support/wait.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace cl::test {
namespace {

struct Ending {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray output;
};

// Runs the probe's window on a server of its own, kills the server and tells how it ended.
Ending EndByLostServer(const QStringList& probeArguments) {
    XServer server;
    QProcess probe;
    probe.setProcessEnvironment(server.Environment());
    probe.start(QStringLiteral(CL_PROBE_BINARY), probeArguments);
    EXPECT_TRUE(probe.waitForStarted());
    QByteArray output;
    EXPECT_TRUE(WaitUntil([&] {
        output += probe.readAllStandardOutput();
        return output.contains("ready") || probe.state() != QProcess::Running;
    }, 20000));
    server.Kill();
    EXPECT_TRUE(probe.waitForFinished(20000));
    return {probe.exitStatus(), probe.exitCode(), output + probe.readAllStandardOutput()};
}

TEST(LostConnectionTest, GuardedRunExitsAtOnceWithAPlainStatus) {
    const Ending ending = EndByLostServer({QStringLiteral("window")});
    EXPECT_EQ(ending.status, QProcess::NormalExit);
    EXPECT_EQ(ending.code, kXConnectionLostStatus);
    EXPECT_FALSE(ending.output.contains("exit handlers ran"));
}

TEST(LostConnectionTest, UnguardedRunEndsThroughExitHandlersOrAnAbort) {
    // What the guard is for: Qt 6.4 calls exit(1), others abort.
    const Ending ending = EndByLostServer({QStringLiteral("window"), QStringLiteral("no-guard")});
    EXPECT_TRUE(ending.status == QProcess::CrashExit || ending.output.contains("exit handlers ran"));
}

}  // namespace
}  // namespace cl::test
