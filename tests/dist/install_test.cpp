// cmake --install into temporary prefixes: the layout (the launcher in bin/, the programs it
// starts in the program directory), the desktop entries, the AppStream description, the manual
// pages and the idle units; and the source tree configured for other prefixes.
#include "dist/saver_support.h"
#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace cl::test {
namespace {

// An unreadable or absent file reads as an empty text, the same as an empty one. Callers therefore
// assert that the text is not empty, or compare a key from it, which then comes out empty and
// fails the check.
QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The value of key in the [Desktop Entry] group of a desktop file.
QString DesktopKey(const QString& text, const QString& key) {
    // The search covers the whole text it is given and takes the first matching line, so a caller
    // that cares about the section cuts the text first. The anchor at the line's start keeps
    // "Exec" from matching inside "TryExec=". systemd units have the same key=value lines, so the
    // unit tests use this too.
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) +
                                      QStringLiteral("=(.*)$"),
                                  QRegularExpression::MultilineOption);
    // A missing key and a key with no value both give an empty string.
    return line.match(text).captured(1);
}

// Looks the tool up in PATH, so that a check needing an optional tool is skipped, not failed, on a
// machine without it.
bool HaveTool(const QString& name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// Installs the build tree once per test suite into a temporary prefix that the suite's tests
// share, since an install for each test would be slow. A test may add files of its own, as the
// probe test does, but must leave the installed ones as they are. The parameterized suite derived
// from this class runs the same setup again and gets a fresh prefix in the same static members.
class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new QTemporaryDir;
        prefix_ = root_->filePath(QStringLiteral("prefix"));
        ASSERT_EQ(InstallBuildTree(prefix_), 0);
    }
    // Deleting the QTemporaryDir removes the whole installed tree from disk.
    static void TearDownTestSuite() { delete root_; }

    // Paths are relative to the prefix: QDir::filePath returns an absolute path unchanged, which
    // would leave the temporary tree.
    static QString At(const QString& relative) { return QDir(prefix_).filePath(relative); }

    // Both are set in SetUpTestSuite; At has no prefix to work from before that.
    static QTemporaryDir* root_;
    static QString prefix_;
};
QTemporaryDir* InstallTest::root_ = nullptr;
QString InstallTest::prefix_;

TEST_F(InstallTest, TheLauncherIsInBinAndTheProgramsItStartsInTheProgramDirectory) {
    const QFileInfo launcher(At(QStringLiteral("bin/cinelume")));
    ASSERT_TRUE(launcher.exists());
    EXPECT_TRUE(launcher.isExecutable());
    const QString programDir = At(QLatin1String(kProgramDir));
    EXPECT_FALSE(launcher.isSymLink());  // a program of its own, which finds the others
    // The list is one string with single blanks between the names. It must be in name order,
    // because it is compared with the sorted directory listing as a whole: a missing program fails
    // the comparison, and so does an extra visible file.
    const QStringList programs = QString::fromUtf8(kInstalledPrograms).split(QLatin1Char(' '));
    EXPECT_TRUE(programs.contains(QStringLiteral("cinelume-lock")));
    EXPECT_EQ(QDir(programDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), programs);
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        const QFileInfo info(programDir + QLatin1Char('/') + program);
        // isFile follows a symlink to its target, so links have to be ruled out separately.
        EXPECT_TRUE(info.isFile() && !info.isSymLink());
        EXPECT_TRUE(info.isExecutable());
    }
    // Nothing of the program lives under lib/ any more.
    EXPECT_FALSE(QFileInfo::exists(At(QStringLiteral("lib/cinelume"))));
    EXPECT_TRUE(QFileInfo(At(QStringLiteral("share/doc/cinelume/README.md"))).isFile());
}

TEST_F(InstallTest, TheModuleDirectoryIsFoundThroughTheSymlink) {
    // A program started through PREFIX/bin finds its files beside the real executable: Qt
    // resolves /proc/self/exe. The probe stands where the module stands.
    const QString realDir = At(QStringLiteral("libexec/probe"));
    ASSERT_TRUE(QDir().mkpath(realDir));
    // QFile::copy carries the permissions over, so the copy can be run.
    ASSERT_TRUE(QFile::copy(QStringLiteral(CL_PROBE_BINARY), realDir + QStringLiteral("/probe")));
    // A relative link target is resolved from the link's own directory: from bin/,
    // "../libexec/probe/probe" leads to PREFIX/libexec/probe/probe, wherever the prefix is.
    ASSERT_TRUE(QFile::link(QStringLiteral("../libexec/probe/probe"), At(QStringLiteral("bin/probe"))));
    const ToolRun probe = RunTool(At(QStringLiteral("bin/probe")), {QStringLiteral("module-dir")});
    EXPECT_EQ(probe.exitCode, 0);
    // The probe's path comes with symlinks resolved, so the expected one is made canonical too;
    // otherwise a temporary directory that is itself reached through a symlink would make them
    // differ.
    EXPECT_EQ(QString::fromLocal8Bit(probe.output).trimmed(), QFileInfo(realDir).canonicalFilePath());
}

TEST_F(InstallTest, TheLauncherCarriesTheModuleDescription) {
    QFile launcher(At(QStringLiteral("bin/cinelume")));
    ASSERT_TRUE(launcher.open(QIODevice::ReadOnly));
    // The search runs over the raw bytes of the executable, so the text must be stored there in
    // one piece and in a one-byte encoding; a UTF-16 literal would not be found.
    EXPECT_TRUE(launcher.readAll().contains("SCRNSAVE : Cinelume"));
}

TEST_F(InstallTest, TwoDesktopEntriesStartTheSaverAndItsSetup) {
    struct Entry {
        const char* file;
        const char* argument;
        const char* category;
    };
    // The entries run the launcher where the build was configured to install it.
    const QString program = QString::fromUtf8(kConfiguredLauncher);
    for (const Entry& entry : {Entry{"cinelume.desktop", "/s", "Screensaver"},
                               Entry{"cinelume-setup.desktop", "/c", "Settings"}}) {
        SCOPED_TRACE(entry.file);
        const QString text = ReadText(At(QStringLiteral("share/applications/") + QLatin1String(entry.file)));
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(DesktopKey(text, QStringLiteral("Exec")), program + QLatin1Char(' ') + QLatin1String(entry.argument));
        EXPECT_EQ(DesktopKey(text, QStringLiteral("TryExec")), program);
        // The value is a list separated by semicolons. Splitting it compares whole names, so
        // "Settings" is not satisfied by a longer name such as "DesktopSettings".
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
    // The skip comes after the checks that need no tool, so those still run and can fail on a
    // machine without appstreamcli.
    if (!HaveTool(QStringLiteral("appstreamcli"))) GTEST_SKIP() << "appstreamcli (package appstream) is not installed";
    // With --no-net the validation does not depend on the network or on remote pages being
    // reachable.
    const ToolRun validate =
        RunTool(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();
}

TEST_F(InstallTest, TheManualPagesRenderCleanly) {
    // The section-6 page, where XScreenSaver's hacks have theirs, is the section-1 page.
    for (const char* page : {"man1/cinelume.1", "man6/cinelume.6"}) {
        SCOPED_TRACE(page);
        const QString path = At(QStringLiteral("share/man/") + QLatin1String(page));
        ASSERT_TRUE(QFileInfo(path).isFile());
        // -ww turns on all warnings, and -P-cbou tells the terminal driver to leave out escape
        // sequences and overstriking, so that a word set in bold can be found as plain text below.
        // -I lets a page include another by its path under share/man.
        const ToolRun groff = RunTool(QStringLiteral("groff"), {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-Tutf8"), QStringLiteral("-P-cbou"),
                                                                QStringLiteral("-I"), At(QStringLiteral("share/man")), path});
        EXPECT_EQ(groff.exitCode, 0);
        // groff exits with 0 even after warnings, so its error output has to be empty as well.
        EXPECT_EQ(groff.errors, QByteArray());
        EXPECT_TRUE(groff.output.contains("XSCREENSAVER_WINDOW"));
    }
}

// systemd-analyze's verdict on an installed user unit: "" when it is sound, else its complaint.
QString UnitProblems(const QString& unit, const QString& manualPages) {
    QTemporaryDir runtime;
    // A runtime directory must belong to the user and be closed to others (mode 0700). A fresh one
    // also keeps the check independent of whether the test runner has a login session.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Documentation= is checked too: let man find the installed page.
    environment.insert(QStringLiteral("MANPATH"), manualPages + QStringLiteral(":/usr/share/man"));
    const ToolRun verify = RunTool(QStringLiteral("systemd-analyze"),
                                   {QStringLiteral("verify"), QStringLiteral("--user"), unit}, environment, 30000);
    return verify.exitCode == 0 ? QString() : QString::fromLocal8Bit(verify.errors + verify.output);
}

// One installed unit and the pieces of its ExecStart, which reads: launcher path, blank,
// beforeSaver, saver path, afterSaver. For swayidle that gives: -w timeout 600 'SAVER /s' after
// the launcher.
struct IdleUnit {
    const char* file;
    const char* launcher;
    const char* beforeSaver;  // what comes between the launcher and the saver's path
    const char* afterSaver;
};

// Combines the shared install with one IdleUnit per test.
class InstalledIdleUnitTest : public InstallTest, public ::testing::WithParamInterface<IdleUnit> {};

TEST_P(InstalledIdleUnitTest, RunsTheLauncherWithTheSaver) {
    const IdleUnit& idle = GetParam();
    const QString unit = At(QLatin1String(kUserUnitDir) + QLatin1Char('/') + QLatin1String(idle.file));
    const QString execStart = DesktopKey(ReadText(unit), QStringLiteral("ExecStart"));
    // The first word is the launcher's path. Its directory depends on the machine, so just the
    // file name is compared, with the slash before it to make it a whole name; the rest of the
    // line must match exactly.
    const QString launcher = execStart.section(QLatin1Char(' '), 0, 0);
    EXPECT_TRUE(launcher.endsWith(QLatin1Char('/') + QLatin1String(idle.launcher))) << execStart.toStdString();
    EXPECT_EQ(execStart.section(QLatin1Char(' '), 1),
              QLatin1String(idle.beforeSaver) + QLatin1String(kConfiguredLauncher) + QLatin1String(idle.afterSaver));

    // systemd-analyze also complains when the program in ExecStart does not exist, so the launcher
    // itself must be installed for a meaningful verdict. The text checks above have already run by
    // then.
    if (!HaveTool(QStringLiteral("systemd-analyze")) || !HaveTool(QLatin1String(idle.launcher)))
        GTEST_SKIP() << "systemd-analyze or " << idle.launcher << " is not installed";
    EXPECT_EQ(UnitProblems(unit, At(QStringLiteral("share/man"))), QString());
}

// The name generator compares through std::string because == on two const char pointers would
// compare addresses, not text.
INSTANTIATE_TEST_SUITE_P(
    XAndWayland, InstalledIdleUnitTest,
    ::testing::Values(IdleUnit{"cinelume-idle.service", "xss-lock", "-- ", " /s"},
                      IdleUnit{"cinelume-swayidle.service", "swayidle", "-w timeout 600 '", " /s'"}),
    [](const auto& info) { return std::string(info.param.launcher == std::string("xss-lock") ? "XssLock" : "Swayidle"); });

// The first command of the xss-lock unit, which checks that the session's display reached the
// user manager, as sh runs it (systemd turns "$$" into "$").
QString DisplayCheckOf(const QString& unitText) {
    // The capture is greedy and ends at the last quote of the line, so quotes inside the command
    // stay part of it. A unit without such a line gives an empty string, which the caller asserts
    // against.
    const QRegularExpression line(QStringLiteral("^ExecStartPre=/bin/sh -c '(.*)'$"), QRegularExpression::MultilineOption);
    // Without this step sh would expand "$$" to its own process id, and "$$DISPLAY" would never be
    // the variable's value.
    return line.match(unitText).captured(1).replace(QStringLiteral("$$"), QStringLiteral("$"));
}

TEST_F(InstallTest, TheXssLockUnitGivesUpAfterAFewFailedStartsAndSaysWhy) {
    const QString unit = ReadText(At(QLatin1String(kUserUnitDir) + QStringLiteral("/cinelume-idle.service")));
    // Cuts the text before [Service], because systemd reads the start limits from the [Unit]
    // section. Keys placed further down would come out empty here and fail.
    const QString unitSection = unit.section(QStringLiteral("[Service]"), 0, 0);
    EXPECT_EQ(DesktopKey(unitSection, QStringLiteral("StartLimitBurst")), QStringLiteral("3"));
    EXPECT_EQ(DesktopKey(unitSection, QStringLiteral("StartLimitIntervalSec")), QStringLiteral("60"));
    const QString check = DisplayCheckOf(unit);
    ASSERT_FALSE(check.isEmpty()) << unit.toStdString();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test runner may have a display of its own, which would hide the failure wanted here.
    environment.remove(QStringLiteral("DISPLAY"));
    const ToolRun without = RunTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), check}, environment);
    // A failing ExecStartPre makes systemd count the start as failed, which is what the start
    // limit above works on. The message goes to the error output and tells the user the command
    // that helps.
    EXPECT_NE(without.exitCode, 0);
    EXPECT_TRUE(without.errors.contains("no DISPLAY")) << without.errors.toStdString();
    EXPECT_TRUE(without.errors.contains("systemctl --user import-environment DISPLAY XAUTHORITY"));
    // The test starts no server for this display: the check is expected to pass once the variable
    // is set.
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":7"));
    const ToolRun with = RunTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), check}, environment);
    EXPECT_EQ(with.exitCode, 0);
    EXPECT_EQ(with.errors, QByteArray());
}

// The source tree configured (not built) with another install prefix: the desktop entries and
// units are made then, and name that prefix.
struct ConfiguredPrefix {
    const char* prefix;  // under a scratch directory when relative
    const char* unitDir;
};

// Has no shared state: each prefix is configured in a scratch directory of its own. Nothing is
// installed, so "/usr" can be a prefix without anything being written there.
class ConfiguredPrefixTest : public ::testing::TestWithParam<ConfiguredPrefix> {};

TEST_P(ConfiguredPrefixTest, EntriesAndUnitsNameItAndUnitsGoWhereTheUserManagerLooks) {
    QTemporaryDir scratch;
    const QString prefixText = QString::fromUtf8(GetParam().prefix);
    // For example, "home/a/.local" becomes SCRATCH/home/a/.local, while "/usr" is used as it
    // stands.
    const QString prefix = prefixText.startsWith(QLatin1Char('/')) ? prefixText : scratch.filePath(prefixText);
    const QString build = scratch.filePath(QStringLiteral("build"));
    const ToolRun configure = RunTool(QStringLiteral(CL_CMAKE_COMMAND),
                                      {QStringLiteral("-S"), QStringLiteral(CL_SOURCE_DIR), QStringLiteral("-B"), build,
                                       QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix, QStringLiteral("-DCINELUME_TESTS=OFF")},
                                      QProcessEnvironment::systemEnvironment(), 120000);
    ASSERT_EQ(configure.exitCode, 0) << configure.output.toStdString() << configure.errors.toStdString();
    // The line breaks on both sides make this a match of the whole cache line, so a longer path
    // that merely begins with the expected one does not pass.
    EXPECT_TRUE(ReadText(build + QStringLiteral("/CMakeCache.txt"))
                    .contains(QStringLiteral("\nCINELUME_USER_UNIT_DIR:PATH=") + QLatin1String(GetParam().unitDir) + QLatin1Char('\n')));

    const QString program = prefix + QStringLiteral("/bin/cinelume");
    // Exec= and ExecStart= split on blanks: a path with some is quoted.
    const QString quoted = program.contains(QLatin1Char(' ')) ? QLatin1Char('"') + program + QLatin1Char('"') : program;
    const QString saver = ReadText(build + QStringLiteral("/dist/cinelume.desktop"));
    EXPECT_EQ(DesktopKey(saver, QStringLiteral("Exec")), quoted + QStringLiteral(" /s"));
    // TryExec holds one path and no arguments, so it is not split and takes no quotes even when
    // the path has blanks.
    EXPECT_EQ(DesktopKey(saver, QStringLiteral("TryExec")), program);
    const QString unit = ReadText(build + QStringLiteral("/dist/cinelume-idle.service"));
    // Just the end is compared, since the path of xss-lock before the "--" depends on the machine.
    EXPECT_TRUE(DesktopKey(unit, QStringLiteral("ExecStart")).endsWith(QStringLiteral(" -- ") + quoted + QStringLiteral(" /s")))
        << DesktopKey(unit, QStringLiteral("ExecStart")).toStdString();
    // swayidle hands its command to sh: the quotes stay inside systemd's.
    const QString wayland = ReadText(build + QStringLiteral("/dist/cinelume-swayidle.service"));
    // With blanks the line ends in '"SCRATCH/my prefix/bin/cinelume" /s'. systemd takes off the
    // single quotes and passes the rest as one argument; sh then needs the double quotes to keep
    // the path together.
    EXPECT_TRUE(DesktopKey(wayland, QStringLiteral("ExecStart")).endsWith(QStringLiteral(" '") + quoted + QStringLiteral(" /s'")))
        << DesktopKey(wayland, QStringLiteral("ExecStart")).toStdString();
    if (HaveTool(QStringLiteral("desktop-file-validate"))) {
        EXPECT_EQ(RunTool(QStringLiteral("desktop-file-validate"), {build + QStringLiteral("/dist/cinelume.desktop")}).exitCode, 0);
    }
}

// The names go by position in the list, so a new or moved prefix needs this function changed too;
// gtest does not accept two tests of the same name.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, ConfiguredPrefixTest,
    ::testing::Values(ConfiguredPrefix{"/usr", "lib/systemd/user"},
                      ConfiguredPrefix{"home/a/.local", "share/systemd/user"},
                      ConfiguredPrefix{"my prefix", "share/systemd/user"}),
    [](const auto& info) { return std::string(info.index == 0 ? "Usr" : info.index == 1 ? "DotLocal" : "WithBlanks"); });

TEST(InstallPrefixTest, AStagedInstallNamesTheFinalPrefix) {
    // Packaging: DESTDIR stages the files, the entries name where they will end up.
    QTemporaryDir stage;
    ASSERT_EQ(InstallBuildTree(QString::fromUtf8(kConfiguredPrefix), stage.path()), 0);
    // The two paths are joined with no separator, so the configured prefix has to be absolute:
    // STAGE plus "/usr" gives STAGE/usr.
    const QString root = stage.path() + QString::fromUtf8(kConfiguredPrefix);
    EXPECT_TRUE(QFileInfo(root + QLatin1Char('/') + QLatin1String(kProgramDir) + QStringLiteral("/cinelume-lock")).isFile());
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/bin/cinelume")).exists());  // resolves inside the stage
    const QString setup = ReadText(root + QStringLiteral("/share/applications/cinelume-setup.desktop"));
    // The stage's path must not show up here, since it is gone once the package is installed.
    EXPECT_EQ(DesktopKey(setup, QStringLiteral("Exec")), QString::fromUtf8(kConfiguredLauncher) + QStringLiteral(" /c"));
}

}  // namespace
}  // namespace cl::test
