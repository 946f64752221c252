// How an installed saver and setup end from outside: SIGTERM and SIGINT end them cleanly
// with status 0, a lost X server ends the saver with a plain status, no half-written file.
#include "dist/saver_support.h"
#include "dist/x_server.h"
#include "support/test_clips.h"
#include "support/wait.h"

#include <QDir>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace cl::test {
namespace {

class SaverEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        saver_ = new InstalledSaver;
        saver_->PrepareGroup({MakeClip({QStringLiteral("end.avi"), 320, 240, 4.0, 25, QStringLiteral("red")})});
    }
    static void TearDownTestSuite() { delete saver_; }

    void SetUp() override { server_ = std::make_unique<XServer>(); }

    // Starts the installed program with the argument and waits for its window.
    void Start(const QString& argument) {
        process_.setProcessEnvironment(server_->Environment());
        process_.start(saver_->Program(), {argument});
        ASSERT_TRUE(process_.waitForStarted());
        const bool saver = argument != QLatin1String("/c");
        ASSERT_TRUE(WaitUntil([&] {
            return process_.state() != QProcess::Running ||
                   !(saver ? VisibleWindows(server_->Environment(), QStringLiteral("cinelume"))
                           : VisibleWindowsNamed(server_->Environment(), QStringLiteral("Cinelume")))
                        .isEmpty();
        }, 20000));
        ASSERT_EQ(process_.state(), QProcess::Running) << process_.readAllStandardError().toStdString();
    }

    // Waits for the end; true when it ended by itself (not by a signal), with the status.
    bool Finished(int* code) {
        EXPECT_TRUE(process_.waitForFinished(20000));
        *code = process_.exitCode();
        return process_.exitStatus() == QProcess::NormalExit;
    }

    // The bytes of every file in the module directory but the module.
    static QMap<QString, QByteArray> ModuleFiles() {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(saver_->ModuleDir()).entryList(QDir::Files))
            if (name != QLatin1String("cinelume")) files.insert(name, saver_->ReadBytes(name));
        return files;
    }

    static InstalledSaver* saver_;
    std::unique_ptr<XServer> server_;
    QProcess process_;
};
InstalledSaver* SaverEndTest::saver_ = nullptr;

class SaverSignalTest : public SaverEndTest, public ::testing::WithParamInterface<int> {};

TEST_P(SaverSignalTest, SaverEndsWithStatusZero) {
    Start(QStringLiteral("/s"));
    ASSERT_EQ(::kill(static_cast<pid_t>(process_.processId()), GetParam()), 0);
    int code = -1;
    EXPECT_TRUE(Finished(&code)) << "ended by a signal";
    EXPECT_EQ(code, 0) << process_.readAllStandardError().toStdString();
}

TEST_P(SaverSignalTest, SetupClosesWithStatusZeroAndWritesNothing) {
    Start(QStringLiteral("/c"));
    // The setup window may store display settings as it opens; what it holds from then on
    // is written only by Exit.
    const QMap<QString, QByteArray> before = ModuleFiles();
    ASSERT_EQ(::kill(static_cast<pid_t>(process_.processId()), GetParam()), 0);
    int code = -1;
    EXPECT_TRUE(Finished(&code)) << "ended by a signal";
    EXPECT_EQ(code, 0) << process_.readAllStandardError().toStdString();
    EXPECT_EQ(ModuleFiles(), before) << "a setup ended from outside wrote a file";
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, SaverSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Int"; });

TEST_F(SaverEndTest, SaverWhoseServerDiesExitsWithoutACoreDump) {
    Start(QStringLiteral("/s"));
    server_->Kill();
    int code = -1;
    EXPECT_TRUE(Finished(&code)) << "ended by a signal";
    EXPECT_NE(code, 0);
}

}  // namespace
}  // namespace cl::test
