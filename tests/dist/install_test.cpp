// cmake --install into temporary prefixes: the layout, the symlink to the module, the desktop
// entries, the AppStream description, the manual page and the idle units.
#include "dist/saver_support.h"
#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cl::test {
namespace {

QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The value of key in the [Desktop Entry] group of a desktop file.
QString DesktopKey(const QString& text, const QString& key) {
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) +
                                      QStringLiteral("=(.*)$"),
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1);
}

bool HaveTool(const QString& name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new QTemporaryDir;
        prefix_ = root_->filePath(QStringLiteral("prefix"));
        ASSERT_EQ(InstallBuildTree(prefix_), 0);
    }
    static void TearDownTestSuite() { delete root_; }

    static QString At(const QString& relative) { return QDir(prefix_).filePath(relative); }

    static QTemporaryDir* root_;
    static QString prefix_;
};
QTemporaryDir* InstallTest::root_ = nullptr;
QString InstallTest::prefix_;

TEST_F(InstallTest, TheModuleLivesInLibCinelumeBehindARelativeSymlink) {
    const QFileInfo module(At(QStringLiteral("lib/cinelume/cinelume")));
    ASSERT_TRUE(module.isFile());
    EXPECT_TRUE(module.isExecutable());
    EXPECT_FALSE(module.isSymLink());

    const QFileInfo link(At(QStringLiteral("bin/cinelume")));
    ASSERT_TRUE(link.isSymLink());
    // Relative, so that the prefix can be moved or staged with DESTDIR.
    EXPECT_EQ(QFile::symLinkTarget(link.filePath()), module.canonicalFilePath());
    char target[256] = {};
    ASSERT_GT(::readlink(QFile::encodeName(link.filePath()).constData(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../lib/cinelume/cinelume");
}

TEST_F(InstallTest, TheModuleDirectoryIsFoundThroughTheSymlink) {
    // A program started through PREFIX/bin finds its files beside the real executable: Qt
    // resolves /proc/self/exe. The probe stands where the module stands.
    const QString realDir = At(QStringLiteral("lib/probe"));
    ASSERT_TRUE(QDir().mkpath(realDir));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CL_PROBE_BINARY), realDir + QStringLiteral("/probe")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../lib/probe/probe"), At(QStringLiteral("bin/probe"))));
    const ToolRun probe = RunTool(At(QStringLiteral("bin/probe")), {QStringLiteral("module-dir")});
    EXPECT_EQ(probe.exitCode, 0);
    EXPECT_EQ(QString::fromLocal8Bit(probe.output).trimmed(), QFileInfo(realDir).canonicalFilePath());
}

TEST_F(InstallTest, TheModuleCarriesItsDescription) {
    QFile module(At(QStringLiteral("lib/cinelume/cinelume")));
    ASSERT_TRUE(module.open(QIODevice::ReadOnly));
    EXPECT_TRUE(module.readAll().contains("SCRNSAVE : Cinelume"));
}

TEST_F(InstallTest, TwoDesktopEntriesStartTheSaverAndItsSetup) {
    struct Entry {
        const char* file;
        const char* argument;
        const char* category;
    };
    const QString program = At(QStringLiteral("bin/cinelume"));
    for (const Entry& entry : {Entry{"cinelume.desktop", "/s", "Screensaver"},
                               Entry{"cinelume-setup.desktop", "/c", "Settings"}}) {
        SCOPED_TRACE(entry.file);
        const QString text = ReadText(At(QStringLiteral("share/applications/") + QLatin1String(entry.file)));
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(DesktopKey(text, QStringLiteral("Exec")), program + QLatin1Char(' ') + QLatin1String(entry.argument));
        EXPECT_EQ(DesktopKey(text, QStringLiteral("TryExec")), program);
        EXPECT_TRUE(DesktopKey(text, QStringLiteral("Categories")).split(QLatin1Char(';')).contains(QLatin1String(entry.category)));
        EXPECT_EQ(DesktopKey(text, QStringLiteral("X-Cinelume-Module-Description")), QStringLiteral("SCRNSAVE : Cinelume"));
        EXPECT_EQ(DesktopKey(text, QStringLiteral("Icon")), QStringLiteral("cinelume"));
    }
    EXPECT_TRUE(QFileInfo(At(QStringLiteral("share/icons/hicolor/scalable/apps/cinelume.svg"))).isFile());
}

TEST_F(InstallTest, DesktopEntriesAreValid) {
    if (!HaveTool(QStringLiteral("desktop-file-validate")))
        GTEST_SKIP() << "desktop-file-validate (package desktop-file-utils) is not installed";
    const ToolRun validate = RunTool(QStringLiteral("desktop-file-validate"),
                                     {At(QStringLiteral("share/applications/cinelume.desktop")),
                                      At(QStringLiteral("share/applications/cinelume-setup.desktop"))});
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();
}

TEST_F(InstallTest, TheAppStreamDescriptionIsValidAndNamesTheSetupEntry) {
    const QString metainfo = At(QStringLiteral("share/metainfo/io.github.cinelume.Cinelume.metainfo.xml"));
    const QString text = ReadText(metainfo);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("<launchable type=\"desktop-id\">cinelume-setup.desktop</launchable>")));
    if (!HaveTool(QStringLiteral("appstreamcli"))) GTEST_SKIP() << "appstreamcli (package appstream) is not installed";
    const ToolRun validate =
        RunTool(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();
}

TEST_F(InstallTest, TheManualPageRendersCleanly) {
    const QString page = At(QStringLiteral("share/man/man1/cinelume.1"));
    ASSERT_TRUE(QFileInfo(page).isFile());
    const ToolRun groff =
        RunTool(QStringLiteral("groff"), {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"), page});
    EXPECT_EQ(groff.exitCode, 0);
    EXPECT_EQ(groff.errors, QByteArray());
}

// systemd-analyze's verdict on an installed user unit: "" when it is sound, else its complaint.
QString UnitProblems(const QString& unit, const QString& manualPages) {
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Documentation= is checked too: let man find the installed page.
    environment.insert(QStringLiteral("MANPATH"), manualPages + QStringLiteral(":/usr/share/man"));
    const ToolRun verify = RunTool(QStringLiteral("systemd-analyze"),
                                   {QStringLiteral("verify"), QStringLiteral("--user"), unit}, environment, 30000);
    return verify.exitCode == 0 ? QString() : QString::fromLocal8Bit(verify.errors + verify.output);
}

struct IdleUnit {
    const char* file;
    const char* launcher;
    const char* beforeSaver;  // what comes between the launcher and the saver's path
    const char* afterSaver;
};

class InstalledIdleUnitTest : public InstallTest, public ::testing::WithParamInterface<IdleUnit> {};

TEST_P(InstalledIdleUnitTest, RunsTheLauncherWithTheSaver) {
    const IdleUnit& idle = GetParam();
    const QString unit = At(QStringLiteral("share/systemd/user/") + QLatin1String(idle.file));
    const QString execStart = DesktopKey(ReadText(unit), QStringLiteral("ExecStart"));
    const QString launcher = execStart.section(QLatin1Char(' '), 0, 0);
    EXPECT_TRUE(launcher.endsWith(QLatin1Char('/') + QLatin1String(idle.launcher))) << execStart.toStdString();
    EXPECT_EQ(execStart.section(QLatin1Char(' '), 1),
              QLatin1String(idle.beforeSaver) + At(QStringLiteral("bin/cinelume")) + QLatin1String(idle.afterSaver));

    if (!HaveTool(QStringLiteral("systemd-analyze")) || !HaveTool(QLatin1String(idle.launcher)))
        GTEST_SKIP() << "systemd-analyze or " << idle.launcher << " is not installed";
    EXPECT_EQ(UnitProblems(unit, At(QStringLiteral("share/man"))), QString());
}

INSTANTIATE_TEST_SUITE_P(
    XAndWayland, InstalledIdleUnitTest,
    ::testing::Values(IdleUnit{"cinelume-idle.service", "xss-lock", "-- ", " /s"},
                      IdleUnit{"cinelume-swayidle.service", "swayidle", "-w timeout 600 '", " /s'"}),
    [](const auto& info) { return std::string(info.param.launcher == std::string("xss-lock") ? "XssLock" : "Swayidle"); });

TEST(InstallPrefixTest, APrefixWithBlanksIsQuotedWhereCommandsAreSplit) {
    QTemporaryDir root;
    const QString prefix = root.filePath(QStringLiteral("my prefix"));
    ASSERT_EQ(InstallBuildTree(prefix), 0);
    const QString program = prefix + QStringLiteral("/bin/cinelume");
    const QString saver = ReadText(prefix + QStringLiteral("/share/applications/cinelume.desktop"));
    EXPECT_EQ(DesktopKey(saver, QStringLiteral("Exec")), QLatin1Char('"') + program + QStringLiteral("\" /s"));
    EXPECT_EQ(DesktopKey(saver, QStringLiteral("TryExec")), program);
    const QString unit = ReadText(prefix + QStringLiteral("/share/systemd/user/cinelume-idle.service"));
    EXPECT_TRUE(DesktopKey(unit, QStringLiteral("ExecStart")).endsWith(QStringLiteral(" -- \"") + program + QStringLiteral("\" /s")));
    // swayidle hands its command to sh: the quotes stay inside systemd's.
    const QString wayland = ReadText(prefix + QStringLiteral("/share/systemd/user/cinelume-swayidle.service"));
    EXPECT_TRUE(DesktopKey(wayland, QStringLiteral("ExecStart")).endsWith(QStringLiteral(" '\"") + program + QStringLiteral("\" /s'")))
        << DesktopKey(wayland, QStringLiteral("ExecStart")).toStdString();
    if (HaveTool(QStringLiteral("desktop-file-validate"))) {
        EXPECT_EQ(RunTool(QStringLiteral("desktop-file-validate"),
                          {prefix + QStringLiteral("/share/applications/cinelume.desktop")})
                      .exitCode,
                  0);
    }
}

TEST(InstallPrefixTest, AStagedInstallNamesTheFinalPrefix) {
    // Packaging: DESTDIR stages the files, the entries name where they will end up.
    QTemporaryDir stage;
    ASSERT_EQ(InstallBuildTree(QStringLiteral("/opt/cinelume-test"), stage.path()), 0);
    const QString root = stage.filePath(QStringLiteral("opt/cinelume-test"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/lib/cinelume/cinelume")).isFile());
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/bin/cinelume")).isSymLink());
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/bin/cinelume")).exists());  // resolves inside the stage
    const QString setup = ReadText(root + QStringLiteral("/share/applications/cinelume-setup.desktop"));
    EXPECT_EQ(DesktopKey(setup, QStringLiteral("Exec")), QStringLiteral("/opt/cinelume-test/bin/cinelume /c"));
}

}  // namespace
}  // namespace cl::test
