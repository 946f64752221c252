// How an installed saver and setup end from outside: SIGTERM and SIGINT end them cleanly
// with status 0, a lost X server ends the saver with a plain status, no half-written file.
#include "dist/saver_support.h"
#include "dist/x_server.h"
#include "support/child_process.h"
#include "support/test_clips.h"
#include "support/wait.h"
#include "support/x_tools.h"

#include <QDir>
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
        const QProcessEnvironment environment = server_->Environment();
        ASSERT_TRUE(process_.Start(saver_->Program(), {argument}, environment));
        const bool saver = argument != QLatin1String("/c");
        ASSERT_TRUE(WaitUntil([&] {
            return !process_.Running() ||
                   !(saver ? VisibleWindowsOfClass(QStringLiteral("cinelume"), environment)
                           : VisibleWindowsNamed(QStringLiteral("^Cinelume$"), environment))
                        .isEmpty();
        }, 20000));
        ASSERT_TRUE(process_.Running()) << process_.Log();
    }

    // Waits for the end; true when it ended by itself (not by a signal), with the status.
    bool Finished(int* code) {
        EXPECT_TRUE(process_.WaitForExit(20000));
        *code = process_.ExitCode();
        return !process_.Crashed();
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
    ChildProcess process_;
};
InstalledSaver* SaverEndTest::saver_ = nullptr;

class SaverSignalTest : public SaverEndTest, public ::testing::WithParamInterface<int> {};

TEST_P(SaverSignalTest, SaverEndsWithStatusZero) {
    Start(QStringLiteral("/s"));
    ASSERT_TRUE(process_.Signal(GetParam()));
    int code = -1;
    EXPECT_TRUE(Finished(&code)) << "ended by a signal";
    EXPECT_EQ(code, 0) << process_.Log();
}

TEST_P(SaverSignalTest, SetupClosesWithStatusZeroAndWritesNothing) {
    Start(QStringLiteral("/c"));
    // The setup window may store display settings as it opens; what it holds from then on
    // is written only by Exit.
    const QMap<QString, QByteArray> before = ModuleFiles();
    ASSERT_TRUE(process_.Signal(GetParam()));
    int code = -1;
    EXPECT_TRUE(Finished(&code)) << "ended by a signal";
    EXPECT_EQ(code, 0) << process_.Log();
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
