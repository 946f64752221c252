// A program whose X server goes away ends at once with a plain exit status: no abort, no core
// dump, no exit handlers running beside other threads.
#include "dist/x_server.h"
#include "platform/x_connection_guard.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

namespace cl::test {
namespace {

struct Ending {
    bool crashed = true;
    int code = -1;
    QByteArray output;
};

// Runs the probe's window on a server of its own, kills the server and tells how it ended.
Ending EndByLostServer(const QStringList& probeArguments) {
    XServer server;
    ChildProcess probe;
    EXPECT_TRUE(probe.Start(QStringLiteral(CL_PROBE_BINARY), probeArguments, server.Environment()));
    EXPECT_TRUE(probe.WaitForOutput("ready", 20000) || !probe.Running());
    server.Kill();
    EXPECT_TRUE(probe.WaitForExit(20000));
    return {probe.Crashed(), probe.ExitCode(), probe.Output()};
}

TEST(LostConnectionTest, GuardedRunExitsAtOnceWithAPlainStatus) {
    const Ending ending = EndByLostServer({QStringLiteral("window")});
    EXPECT_FALSE(ending.crashed);
    EXPECT_EQ(ending.code, kXConnectionLostStatus);
    EXPECT_FALSE(ending.output.contains("exit handlers ran"));
}

TEST(LostConnectionTest, UnguardedRunEndsThroughExitHandlersOrAnAbort) {
    // What the guard is for: Qt 6.4 calls exit(1), others abort.
    const Ending ending = EndByLostServer({QStringLiteral("window"), QStringLiteral("no-guard")});
    EXPECT_TRUE(ending.crashed || ending.output.contains("exit handlers ran"));
}

}  // namespace
}  // namespace cl::test
