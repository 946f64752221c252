// The real launcher, run as a user or a host runs it: what it prints and how it ends without
// starting anything, where it finds its programs and keeps the settings, what it links. Under
// the test's X server, so that a saver could start if the launcher let it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include "platform/instance_guard.h"
#include "support/child_process.h"
#include "support/temp_module_dir.h"

namespace cl::test {
namespace {

// A module directory whose saver would lock the screen: the password is on.
class LauncherTest : public ::testing::Test {
protected:
    // Runs before each test, so every test gets its own module directory and none sees files
    // another has left; launcher_ is empty until this has run.
    void SetUp() override {
        launcher_ = dir_.InstallModule();
        dir_.WriteBytes(QStringLiteral("cl.ini"), "[PROTECT]\nProtect=1\n");
    }

    ToolRun Run(const QStringList& arguments, const QProcessEnvironment& environment = {}) const {
        return RunTool(launcher_, arguments, environment, 10000);
    }

    // Copies this process's environment and takes the named variables out of the copy. They end up
    // unset rather than empty, while everything else a program may need, such as PATH, stays. A
    // name that was not set does no harm.
    static QProcessEnvironment Without(std::initializer_list<const char*> names) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : names) environment.remove(QLatin1String(name));
        return environment;
    }

    TempModuleDir dir_;
    QString launcher_;
};

TEST_F(LauncherTest, HelpAndVersionPrintAndNeverStartTheSaver) {
    // The third case pairs /s with --help: asking for help has to win over asking for the saver.
    const struct {
        QStringList arguments;
        const char* printed;
    } cases[] = {
        {{"--help"}, "usage: cinelume"},
        {{"-h"}, "usage: cinelume"},
        {{"/s", "--help"}, "usage: cinelume"},
        {{"--version"}, "cinelume " CL_VERSION "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // Each case runs with the display variables as they are and again without them, eight runs
        // in all, so printing help or the version may not depend on a display.
        for (const QProcessEnvironment& environment : {QProcessEnvironment::systemEnvironment(),
                                                       Without({"DISPLAY", "WAYLAND_DISPLAY"})}) {
            const ToolRun run = Run(c.arguments, environment);
            EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
            // The usage text may go on after its first words, but the version case includes the
            // newline, so anything printed between the version and the line's end fails.
            EXPECT_TRUE(run.output.startsWith(c.printed)) << run.output.constData();
            EXPECT_TRUE(run.errors.isEmpty()) << run.errors.constData();
        }
    }
    const QByteArray usage = Run({"--help"}).output;
    for (const char* part : {"/c", "-window-id", "XSCREENSAVER_WINDOW", "~/.config}/cinelume", "/usr", "xss-lock",
                             "swayidle", "XScreenSaver", "xsecurelock"})
        EXPECT_TRUE(usage.contains(part)) << part;
    // Nothing was written: no run read or made its settings.
    EXPECT_EQ(QDir(dir_.Path()).entryList({QStringLiteral("*.ini")}, QDir::Files), QStringList({"cl.ini"}));
}

TEST_F(LauncherTest, NoDisplayIsOneLineAndStatus1) {
    // Two ways of having no display: the variables unset, or, as in this environment, set to names
    // at which nothing is expected to answer. The expected messages tell the two apart.
    QProcessEnvironment gone = Without({"DISPLAY", "WAYLAND_DISPLAY"});
    gone.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    gone.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-gone"));
    // The saver and the locker lie beside the launcher, so some cases start them directly and hold
    // them to the same wording as the launcher.
    const QString programs = QFileInfo(launcher_).path();
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
        QProcessEnvironment environment;
        const char* tried;
    } cases[] = {
        {"the saver, nothing set", launcher_, {"/s"}, Without({"DISPLAY", "WAYLAND_DISPLAY"}),
         "DISPLAY is not set, WAYLAND_DISPLAY is not set"},
        {"the setup window, nothing set", launcher_, {"/c"}, Without({"DISPLAY", "WAYLAND_DISPLAY"}),
         "DISPLAY is not set, WAYLAND_DISPLAY is not set"},
        {"displays that are gone", launcher_, {"/s"}, gone,
         "no X server answers at DISPLAY=:97, no compositor answers at WAYLAND_DISPLAY=wayland-gone"},
        {"a host's window without X", launcher_, {"-window-id", "0x400001"}, gone,
         "no X server answers at DISPLAY=:97"},
        {"cinelume-saver's setup", programs + "/cinelume-saver",
         {"--plan", "setup", "--module-dir", dir_.Path()}, Without({"DISPLAY", "WAYLAND_DISPLAY"}),
         "DISPLAY is not set"},
        {"cinelume-saver on Wayland", programs + "/cinelume-saver",
         {"--plan", "wayland", "--module-dir", dir_.Path()}, gone, "no compositor answers at WAYLAND_DISPLAY=wayland-gone"},
        {"cinelume-saver in a host's window", programs + "/cinelume-saver",
         {"--plan", "hosted", "--module-dir", dir_.Path(), "--host-window", "0x400001"}, gone,
         "no X server answers at DISPLAY=:97"},
        {"the locker", programs + "/cinelume-lock", {"--", "/bin/true"}, gone, "no X server answers at DISPLAY=:97"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(c.program, c.arguments, c.environment, 10000);
        EXPECT_EQ(run.exitCode, 1) << run.errors.constData();
        // Compares the whole error output, so a second line, for instance a warning from a
        // library, fails the case too.
        EXPECT_EQ(run.errors, QByteArray("cinelume: cannot open the display: ") + c.tried + "\n");
    }
}

// An install keeps the launcher in PREFIX/bin and its programs in PREFIX/libexec/cinelume; the
// settings then live with the programs when the user may write there. A saver run going on
// there (its indication held) makes a second one quit with status 0 before anything is shown.
TEST_F(LauncherTest, FindsItsProgramsBesideItOrAtTheInstalledPlace) {
    TempModuleDir prefix;
    ASSERT_TRUE(QDir(prefix.Path()).mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(QDir(prefix.Path()).mkpath(QStringLiteral(CL_PROGRAMS_FROM_BINDIR_PATH)));
    const QString launcher = prefix.FilePath(QStringLiteral("bin/cinelume"));
    const QString programs = QDir::cleanPath(prefix.FilePath(QStringLiteral(CL_PROGRAMS_FROM_BINDIR_PATH)));
    // QFile::copy carries the permissions over, so the copy can still be executed.
    ASSERT_TRUE(QFile::copy(launcher_, launcher));

    // Has to come before the programs are copied in: with only the launcher under the prefix, the
    // search must fail with status 1 and say what it looked for.
    const ToolRun missing = RunTool(launcher, {"/s"}, {}, 10000);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errors.startsWith("cinelume: cannot find cinelume-saver beside ")) << missing.errors.constData();

    // The programs go only to the installed place and not into bin, so the next run can succeed
    // only by looking there.
    for (const char* program : {"cinelume-saver", "cinelume-lock"})
        ASSERT_TRUE(QFile::copy(dir_.FilePath(QLatin1String(program)), programs + '/' + QLatin1String(program)));
    // Held by the test process itself until the test ends, so the launcher started below meets a
    // saver run in progress. Being declared after prefix, it is destroyed before the directory is.
    InstanceGuard running(QFile::encodeName(programs).toStdString(), RunKind::Saver);
    ASSERT_TRUE(running.Acquire());
    const ToolRun second = RunTool(launcher, {"/s"}, {}, 10000);
    EXPECT_EQ(second.exitCode, 0) << second.errors.constData();
    // Together with status 0 this tells a quiet exit from the missing-program failure above.
    EXPECT_TRUE(second.errors.isEmpty()) << second.errors.constData();
    // entryList sorts by name, hence the locker first. An exact match means the run left no
    // visible file, such as settings, beside the programs.
    EXPECT_EQ(QDir(programs).entryList(QDir::Files), QStringList({"cinelume-lock", "cinelume-saver"}));
}

TEST_F(LauncherTest, LinksNeitherQtNorLibmpvAndCarriesTheModuleDescription) {
    const ToolRun ldd = RunTool(QStringLiteral("ldd"), {launcher_});
    ASSERT_EQ(ldd.exitCode, 0) << ldd.errors.constData();
    // Shows that ldd really listed libraries; without it, empty output would pass all the checks
    // for absence below.
    EXPECT_TRUE(ldd.output.contains("libc.so")) << ldd.output.constData();
    for (const char* library : {"libQt", "libmpv", "libav", "libX11", "libxcb", "libwayland"})
        EXPECT_FALSE(ldd.output.contains(library)) << library << "\n" << ldd.output.constData();
    QFile file(launcher_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The explicit length keeps the final zero byte in the searched text: 19 characters and the
    // terminator make 20. The description must therefore end right after the name, and a longer
    // one would not match.
    EXPECT_TRUE(file.readAll().contains(QByteArray("SCRNSAVE : Cinelume\0", 20)));
}

}  // namespace
}  // namespace cl::test
