// SIGTERM and SIGINT (and SIGUSR1 for a hosted run) arrive as a Qt signal on the GUI thread; a lost X connection ends the
// process with a plain exit status.
#include "platform/signal_watcher.h"
#include "platform/x_connection_guard.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace cl {
namespace {

// The parameter is the signal number for the TEST_P case. The TEST_F cases share the fixture but
// run without a parameter, so they must not call GetParam().
class SignalWatcherTest : public ::testing::TestWithParam<int> {
protected:
    // QCoreApplication keeps references to argc and argv for its whole life, so both are static
    // rather than locals of this function.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "cl_process_end_test";
        static char* argv[] = {name, nullptr};
        // The TEST_F cases and the instantiated TEST_P cases form separate suites, so this can run
        // twice in one process; Qt allows one application object, and the second run keeps the
        // first.
        if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
    }

    static QCoreApplication* app_;
};
QCoreApplication* SignalWatcherTest::app_ = nullptr;

TEST_P(SignalWatcherTest, SignalToSelfArrivesOnTheGuiThread) {
    const int signalNumber = GetParam();
    // A watcher made with kEnd leaves SIGUSR1 at its former disposition, which by default would
    // kill the test program, so that case needs kEndAndRestart.
    SignalWatcher watcher(signalNumber == SIGUSR1 ? SignalWatcher::kEndAndRestart : SignalWatcher::kEnd);
    ASSERT_TRUE(watcher.IsActive());
    QList<int> received;
    QThread* receivingThread = nullptr;
    // Without a context object the lambda runs directly in the thread that emits, so
    // currentThread() in it shows where Received was emitted.
    QObject::connect(&watcher, &SignalWatcher::Received, [&](int number) {
        received.append(number);
        receivingThread = QThread::currentThread();
    });

    // Sent to the process, not raised in this thread: any thread may take it.
    ASSERT_EQ(::kill(::getpid(), signalNumber), 0);
    ASSERT_TRUE(test::WaitUntil([&] { return !received.isEmpty(); }));
    // The whole list is compared, so a signal reported twice fails as well as a wrong number.
    EXPECT_EQ(received, QList<int>{signalNumber});
    EXPECT_EQ(receivingThread, QCoreApplication::instance()->thread());
}

INSTANTIATE_TEST_SUITE_P(TermIntAndUsr1, SignalWatcherTest, ::testing::Values(SIGTERM, SIGINT, SIGUSR1),
                         [](const auto& info) {
                             // googletest accepts only unique names of letters, digits and
                             // underscores here; the numbers alone would tell a reader little.
                             return info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Int" : "Usr1";
                         });

TEST_F(SignalWatcherTest, OnlyAHostedRunsWatcherTakesTheHostsReset) {
    for (const SignalWatcher::Signals which : {SignalWatcher::kEnd, SignalWatcher::kEndAndRestart}) {
        SCOPED_TRACE(which == SignalWatcher::kEnd ? "end only" : "end and restart");
        // A null new action makes sigaction only report the current one, so looking does not
        // disturb what is tested.
        struct sigaction before {};
        ASSERT_EQ(::sigaction(SIGUSR1, nullptr, &before), 0);
        {
            SignalWatcher watcher(which);
            ASSERT_TRUE(watcher.IsActive());
            struct sigaction now {};
            ::sigaction(SIGUSR1, nullptr, &now);
            // One comparison covers both rounds: with kEnd the handler must be unchanged, with
            // kEndAndRestart it must differ.
            EXPECT_EQ(now.sa_handler == before.sa_handler, which == SignalWatcher::kEnd);
        }
        struct sigaction after {};
        ::sigaction(SIGUSR1, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

// raise() returns after the handler has run, so the three signals are taken one by one before
// events are processed. They must then come out in the order sent, with the second SIGTERM not
// merged into the first.
TEST_F(SignalWatcherTest, EverySignalOfABurstIsDelivered) {
    SignalWatcher watcher;
    QList<int> received;
    QObject::connect(&watcher, &SignalWatcher::Received, [&](int number) { received.append(number); });
    ::raise(SIGTERM);
    ::raise(SIGINT);
    ::raise(SIGTERM);
    ASSERT_TRUE(test::WaitUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (QList<int>{SIGTERM, SIGINT, SIGTERM}));
}

// Two signals are waiting when the first call deletes the watcher. The emitter must not touch
// itself after that call, and the second signal must go undelivered.
TEST_F(SignalWatcherTest, AReceiverMayDeleteTheWatcher) {
    auto* watcher = new SignalWatcher;
    int calls = 0;
    QObject::connect(watcher, &SignalWatcher::Received, [&](int) {
        ++calls;
        delete watcher;
    });
    ::raise(SIGTERM);
    ::raise(SIGTERM);
    ASSERT_TRUE(test::WaitUntil([&] { return calls > 0; }));
    // A late second delivery would come after the wait above has ended, so events run a little
    // longer before the count is checked.
    test::RunEventsFor(50);
    EXPECT_EQ(calls, 1);
}

// Does nothing, but its address tells this handler from the default action and from the watcher's
// own.
extern "C" void MarkingHandler(int) {}

TEST_F(SignalWatcherTest, EndingTheWatcherPutsBackTheHandlersBefore) {
    struct sigaction marking {};
    marking.sa_handler = MarkingHandler;
    sigemptyset(&marking.sa_mask);
    // Kept until the last lines of the test, which put them back so that the marking handler does
    // not stay for later tests in this process.
    struct sigaction oldTerm {}, oldInt {};
    ASSERT_EQ(::sigaction(SIGTERM, &marking, &oldTerm), 0);
    ASSERT_EQ(::sigaction(SIGINT, &marking, &oldInt), 0);
    {
        SignalWatcher watcher;
        ASSERT_TRUE(watcher.IsActive());
        struct sigaction now {};
        ::sigaction(SIGTERM, nullptr, &now);
        EXPECT_NE(now.sa_handler, MarkingHandler);
    }
    // Both signals are checked, since a watcher that restored just one of them would otherwise
    // pass.
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        struct sigaction now {};
        ::sigaction(signalNumber, nullptr, &now);
        EXPECT_EQ(now.sa_handler, MarkingHandler) << signalNumber;
    }
    // A later watcher works again after the first one ended.
    {
        SignalWatcher watcher;
        EXPECT_TRUE(watcher.IsActive());
    }
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::sigaction(SIGINT, &oldInt, nullptr);
}

// A signal's handler belongs to the whole process, so a second watcher stays inactive while the
// first one lives.
TEST_F(SignalWatcherTest, OnlyOneWatcherTakesTheSignals) {
    SignalWatcher first;
    SignalWatcher second;
    EXPECT_TRUE(first.IsActive());
    EXPECT_FALSE(second.IsActive());
}

// Both the type and the text count: the right text as a debug message is refused, and so is a
// fatal message with other text.
TEST(XConnectionGuardTest, RecognisesOnlyTheBrokenConnectionMessage) {
    const QString broken = QStringLiteral("The X11 connection broke (error 1). Did the X11 server die?");
    EXPECT_TRUE(IsXConnectionLostMessage(QtWarningMsg, broken));  // Qt 6.4, then exit(1)
    EXPECT_TRUE(IsXConnectionLostMessage(QtFatalMsg, broken));    // other releases
    EXPECT_FALSE(IsXConnectionLostMessage(QtDebugMsg, broken));
    EXPECT_FALSE(IsXConnectionLostMessage(QtFatalMsg, QStringLiteral("ASSERT: \"x\" in file y")));
    EXPECT_FALSE(IsXConnectionLostMessage(QtWarningMsg, QStringLiteral("QXcbConnection: XCB error: 3")));
}

// Writes to stderr because a death test matches its pattern against the child's stderr.
extern "C" void PrintAtExit() { std::fputs("exit handlers ran\n", stderr); }

using XConnectionGuardDeathTest = ::testing::Test;

// The pattern allows exactly one line, so output from PrintAtExit breaks the match. Status 7 would
// show that the guard let the program run on to exit().
TEST_F(XConnectionGuardDeathTest, BrokenConnectionExitsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // At once: no exit handlers (they would run under the feet of libmpv's threads).
    for (const QtMsgType type : {QtWarningMsg, QtFatalMsg}) {
        EXPECT_EXIT(
            {
                std::atexit(PrintAtExit);
                InstallXConnectionGuard();
                if (type == QtFatalMsg)
                    qFatal("The X11 connection broke (error %d). Did the X11 server die?", 1);
                else
                    qWarning("The X11 connection broke (error %d). Did the X11 server die?", 1);
                std::exit(7);  // what Qt 6.4 does after its warning
            },
            ::testing::ExitedWithCode(kXConnectionLostStatus), "^The X11 connection broke[^\n]*\n$");
    }
}

// A guard that ended the process on every fatal message would give a plain exit status here
// instead of SIGABRT.
TEST_F(XConnectionGuardDeathTest, OtherFatalMessagesStillAbort) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const rlimit noCore{};  // the abort is expected: no core file
            ::setrlimit(RLIMIT_CORE, &noCore);
            InstallXConnectionGuard();
            qFatal("something else went wrong");
        },
        ::testing::KilledBySignal(SIGABRT), "something else went wrong");
}

}  // namespace
}  // namespace cl
