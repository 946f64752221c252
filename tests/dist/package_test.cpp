// The Debian package: scripts/build-deb.sh builds it and checks it with lintian and
// appstreamcli; it is unpacked into a scratch root, and its program runs there as a user who
// cannot write to the program's directory (nobody when the test runs as root): the settings go
// to that user's ~/.config/cinelume, survive a new start, and the saver plays that user's group.
// The libraries are the system's; the program and its files are the package's.
#include "dist/saver_support.h"
#include "dist/x_server.h"
#include "support/child_process.h"
#include "support/file_status.h"
#include "support/test_clips.h"
#include "support/wait.h"
#include "support/x_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace cl::test {
namespace {

const char kPackageDir[] = CL_BUILD_DIR "/package-test";
const QString kPackageProgramDir = QStringLiteral("usr/libexec/cinelume");

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PackageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Two compile jobs: the package builds beside the rest of the suite.
        environment.insert(QStringLiteral("DEB_BUILD_OPTIONS"), QStringLiteral("nocheck parallel=2"));
        QProcess build;
        build.setProcessEnvironment(environment);
        build.setProcessChannelMode(QProcess::MergedChannels);
        build.start(QStringLiteral(CL_SOURCE_DIR "/scripts/build-deb.sh"), {QString::fromUtf8(kPackageDir)});
        if (!build.waitForFinished(50 * 60 * 1000)) build.kill();
        build.waitForFinished();
        buildOutput_ = new QString(QString::fromLocal8Bit(build.readAll()));
        buildCode_ = build.exitStatus() == QProcess::NormalExit ? build.exitCode() : -1;

        const QStringList debs = QDir(QString::fromUtf8(kPackageDir))
                                     .entryList({QStringLiteral("cinelume_*.deb")}, QDir::Files, QDir::Time);
        if (buildCode_ != 0 || debs.isEmpty()) return;
        deb_ = new QString(QDir(QString::fromUtf8(kPackageDir)).filePath(debs.first()));
        // A short root keeps the clip paths of the user's playlist inside their records.
        root_ = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/cl-XXXXXX"));
        ::chmod(QFile::encodeName(root_->path()).constData(), 0755);
        const int code = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), *deb_, root_->path()},
                                 QProcessEnvironment::systemEnvironment(), 60000)
                             .exitCode;
        if (code != 0) {
            delete deb_;
            deb_ = nullptr;
        }
        // Read-only for the user who runs it, also when that user owns the unpacked files.
        ::chmod(QFile::encodeName(At(kPackageProgramDir)).constData(), 0555);
    }

    static void TearDownTestSuite() {
        if (root_) ::chmod(QFile::encodeName(At(kPackageProgramDir)).constData(), 0755);
        delete root_;
        delete deb_;
        delete buildOutput_;
        root_ = nullptr;
        deb_ = nullptr;
        buildOutput_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(deb_, nullptr) << "no package: build-deb.sh ended with " << buildCode_ << "\n"
                                 << buildOutput_->toStdString();
        user_ = UnprivilegedUser();
        ASSERT_TRUE(home_.isValid());
        // The session's runtime directory, as a login makes it.
        ASSERT_TRUE(QDir(home_.path()).mkdir(QStringLiteral("run")));
        ASSERT_EQ(::chmod(QFile::encodeName(home_.filePath(QStringLiteral("run"))).constData(), 0700), 0);
        GiveTo(home_.path(), user_);
    }

    static QString At(const QString& relative) { return QDir(root_->path()).filePath(relative); }
    QString ConfigDir() const { return home_.filePath(QStringLiteral(".config/cinelume")); }

    // Starts the installed program as the user, on the server, with HOME the test's home.
    void Start(QProcess& process, const XServer& server, const QString& argument) const {
        QProcessEnvironment environment = server.Environment();
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("USER"), user_.name);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home_.path());
        RunAs(process, user_);
        process.start(At(QStringLiteral("usr/bin/cinelume")), {argument});
    }

    // Opens the setup window, presses the keys in it and waits until the program has ended by
    // itself; true when it did, with status 0.
    bool RunSetup(const XServer& server, const QStringList& keys) const {
        QProcess setup;
        Start(setup, server, QStringLiteral("/c"));
        EXPECT_TRUE(setup.waitForStarted());
        QStringList windows;
        EXPECT_TRUE(WaitUntil([&] {
            windows = VisibleWindowsNamed(QStringLiteral("^Cinelume$"), server.Environment());
            return !windows.isEmpty() || setup.state() != QProcess::Running;
        }, 20000));
        if (windows.isEmpty()) {
            ADD_FAILURE() << "no setup window: " << setup.readAllStandardError().toStdString();
            return false;
        }
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.first()},
                server.Environment());
        RunTool(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + keys,
                server.Environment());
        const bool ended = setup.waitForFinished(15000);
        if (!ended) {
            setup.kill();
            setup.waitForFinished();
        }
        EXPECT_TRUE(ended) << "the setup window did not close on its Escape";
        EXPECT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        return ended && setup.exitStatus() == QProcess::NormalExit && setup.exitCode() == 0;
    }

    static QString* buildOutput_;
    static int buildCode_;
    static QString* deb_;
    static QTemporaryDir* root_;

    TestUser user_{};
    QTemporaryDir home_{QDir::tempPath() + QStringLiteral("/cl-home-XXXXXX")};
};
QString* PackageTest::buildOutput_ = nullptr;
int PackageTest::buildCode_ = -1;
QString* PackageTest::deb_ = nullptr;
QTemporaryDir* PackageTest::root_ = nullptr;

TEST_F(PackageTest, PlacesEveryFileWhereDebianLooksForIt) {
    struct Place {
        const char* path;
        const char* linkTo;  // the symlink's own text; empty for a plain file
    };
    const Place places[] = {
        {"usr/bin/cinelume", ""},
        {"usr/libexec/cinelume/cinelume-lock", ""},
        {"usr/libexec/cinelume/cinelume-prompt", ""},
        {"usr/libexec/cinelume/cinelume-saver", ""},
        {"usr/libexec/xscreensaver/cinelume", "../../bin/cinelume"},
        {"usr/libexec/xsecurelock/saver_cinelume", "../../bin/cinelume"},
        {"usr/share/xscreensaver/config/cinelume.xml", ""},
        {"usr/share/applications/cinelume.desktop", ""},
        {"usr/share/applications/cinelume-setup.desktop", ""},
        {"usr/share/icons/hicolor/scalable/apps/cinelume.svg", ""},
        {"usr/share/man/man1/cinelume.1.gz", ""},
        {"usr/share/man/man6/cinelume.6.gz", "../man1/cinelume.1.gz"},
        {"usr/lib/systemd/user/cinelume-idle.service", ""},
        {"usr/lib/systemd/user/cinelume-swayidle.service", ""},
        {"usr/share/metainfo/io.github.cinelume.Cinelume.metainfo.xml", ""},
        {"usr/share/doc/cinelume/README.md.gz", ""},
        {"usr/share/doc/cinelume/copyright", ""},
    };
    const QString launcher = QFileInfo(At(QStringLiteral("usr/bin/cinelume"))).canonicalFilePath();
    for (const Place& place : places) {
        SCOPED_TRACE(place.path);
        const QFileInfo info(At(QString::fromUtf8(place.path)));
        EXPECT_TRUE(info.exists());
        EXPECT_EQ(info.isSymLink(), *place.linkTo != '\0');
        if (!info.isSymLink()) continue;
        char target[256] = {};
        ASSERT_GT(::readlink(QFile::encodeName(info.filePath()).constData(), target, sizeof target - 1), 0);
        EXPECT_STREQ(target, place.linkTo);
        if (QString::fromUtf8(place.path).contains(QLatin1String("/libexec/"))) {
            EXPECT_EQ(info.canonicalFilePath(), launcher);
        }
    }
    EXPECT_TRUE(QFileInfo(launcher).isExecutable());
    // Nothing of the program in /usr/lib but its user units, nothing in /usr/share/systemd.
    EXPECT_EQ(QDir(At(QStringLiteral("usr/lib"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("systemd")});
    EXPECT_FALSE(QFileInfo::exists(At(QStringLiteral("usr/share/systemd"))));
    const QByteArray saver = ReadAll(At(QStringLiteral("usr/share/applications/cinelume.desktop")));
    EXPECT_TRUE(saver.contains("\nExec=/usr/bin/cinelume /s\n")) << saver.toStdString();
    const QByteArray wayland = ReadAll(At(QStringLiteral("usr/lib/systemd/user/cinelume-swayidle.service")));
    EXPECT_TRUE(wayland.contains("\nExecStart=/usr/bin/swayidle -w timeout 600 '/usr/bin/cinelume /s'\n"))
        << wayland.toStdString();
}

TEST_F(PackageTest, InstallingEnablesNoIdleUnitForEveryUser) {
    // Each user chooses an idle launcher (systemctl --user enable). The package's script enables
    // a unit again on an upgrade only where it was enabled before, never on a first install.
    const ToolRun postinst = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--info"), *deb_, QStringLiteral("postinst")},
                                     QProcessEnvironment::systemEnvironment());
    QString before;
    for (const QString& line : QString::fromUtf8(postinst.output).split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("--user enable"))) {
            EXPECT_TRUE(before.contains(QLatin1String("was-enabled"))) << line.toStdString() << " follows " << before.toStdString();
        }
        if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1Char('#'))) before = line;
    }
}

TEST_F(PackageTest, TheLicenceIsGplThreeOrLaterInEveryPlaceThatSaysIt) {
    const QByteArray copyright = ReadAll(At(QStringLiteral("usr/share/doc/cinelume/copyright")));
    EXPECT_TRUE(copyright.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    EXPECT_TRUE(copyright.contains("\nFiles: *\nCopyright: 2026 Cinelume developers\nLicense: GPL-3.0-or-later\n"));
    EXPECT_TRUE(copyright.contains("/usr/share/common-licenses/GPL-3"));
    EXPECT_TRUE(ReadAll(At(QStringLiteral("usr/share/metainfo/io.github.cinelume.Cinelume.metainfo.xml")))
                    .contains("<project_license>GPL-3.0-or-later</project_license>"));
    EXPECT_EQ(ReadAll(QStringLiteral(CL_SOURCE_DIR "/LICENSE")), ReadAll(QStringLiteral("/usr/share/common-licenses/GPL-3")));
}

// The package's own test (debian/tests), run against the unpacked package: the program plays
// inside a host's window and ends with status 0 on the host's SIGTERM.
TEST_F(PackageTest, ItsAutopkgtestPassesOnTheUnpackedPackage) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CINELUME_PROGRAM"), At(QStringLiteral("usr/bin/cinelume")));
    environment.remove(QStringLiteral("DISPLAY"));
    const QString control = QString::fromUtf8(ReadAll(QStringLiteral(CL_SOURCE_DIR "/debian/tests/control")));
    ASSERT_TRUE(control.contains(QStringLiteral("Tests: hosted-run\n")));
    const ToolRun test = RunTool(QStringLiteral("/bin/sh"), {QStringLiteral(CL_SOURCE_DIR "/debian/tests/hosted-run")}, environment, 120000);
    EXPECT_EQ(test.exitCode, 0) << test.output.toStdString() << test.errors.toStdString();
    EXPECT_TRUE(test.output.contains("SIGTERM ended the run with status 0"));
}

TEST_F(PackageTest, TheToolsComputedTheLibrariesItDependsOn) {
    const QString depends = ToolOutput(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), *deb_, QStringLiteral("Depends")},
                                       QProcessEnvironment::systemEnvironment());
    for (const char* library : {"libc6", "libmpv2", "libqt6widgets6", "libqt6gui6", "libssl3", "libx11-6"})
        EXPECT_TRUE(depends.contains(QLatin1String(library))) << library << " missing from: " << depends.toStdString();
}

TEST_F(PackageTest, XScreenSaverFindsTheHackByItsName) {
    QFile description(At(QStringLiteral("usr/share/xscreensaver/config/cinelume.xml")));
    ASSERT_TRUE(description.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&description);
    QString name, command, text;
    ASSERT_TRUE(xml.readNextStartElement());
    ASSERT_EQ(xml.name(), QLatin1String("screensaver"));
    name = xml.attributes().value(QLatin1String("name")).toString();
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("_description")) {
            text = xml.readElementText().trimmed();
            continue;
        }
        if (xml.name() == QLatin1String("command")) command = xml.attributes().value(QLatin1String("arg")).toString();
        xml.skipCurrentElement();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The program list names the hack by the file name under the hacks directory.
    EXPECT_EQ(name, QFileInfo(At(QStringLiteral("usr/libexec/xscreensaver/cinelume"))).fileName());
    // XScreenSaver's settings take only switches that begin with a hyphen; to Cinelume any
    // argument but "/c" is a saver run.
    EXPECT_EQ(command, QStringLiteral("--root"));
    EXPECT_TRUE(text.contains(QLatin1String("cinelume /c"))) << text.toStdString();
}

TEST_F(PackageTest, SettingsGoToTheUsersConfigDirectoryAndSurviveANewStart) {
    XServer server;
    ASSERT_FALSE(QFileInfo::exists(ConfigDir()));
    // Tab twice from the first button reaches the Audio box, space turns it over, Escape
    // leaves the window, which writes its options.
    const QStringList toggleAudio{QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space"),
                                  QStringLiteral("Escape")};
    ASSERT_TRUE(RunSetup(server, toggleAudio));
    EXPECT_EQ(ModeOf(ConfigDir()), 0700u);
    EXPECT_EQ(OwnerOf(ConfigDir()), user_.uid);
    EXPECT_EQ(ModeOf(home_.filePath(QStringLiteral(".config"))), 0700u);
    const QString clIni = QDir(ConfigDir()).filePath(QStringLiteral("cl.ini"));
    EXPECT_TRUE(ReadAll(clIni).contains("AUDIO=0")) << ReadAll(clIni).toStdString();
    EXPECT_TRUE(ReadAll(QDir(ConfigDir()).filePath(QStringLiteral("win.ini"))).contains("DefaultVideo=Window"));
    // The program directory holds the programs only, nothing written at run time.
    EXPECT_EQ(QDir(At(kPackageProgramDir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QString::fromUtf8(kInstalledPrograms).split(QLatin1Char(' ')));

    // A new start shows what was saved: the same keys turn sound on again only if the window
    // opened with it off.
    ASSERT_TRUE(RunSetup(server, toggleAudio));
    EXPECT_TRUE(ReadAll(clIni).contains("AUDIO=1")) << ReadAll(clIni).toStdString();
}

TEST_F(PackageTest, TheSaverPlaysTheUsersGroup) {
    ASSERT_TRUE(QDir().mkpath(ConfigDir()));
    PrepareGroupIn(ConfigDir(), {MakeClip({QStringLiteral("users_own.avi"), 320, 240, 10.0, 25, QStringLiteral("red")})});
    GiveTo(home_.path(), user_);

    XServer server;
    QProcess saver;
    Start(saver, server, QStringLiteral("/s"));
    ASSERT_TRUE(saver.waitForStarted());
    QImage shot;
    EXPECT_TRUE(WaitUntil([&] {
        shot = Screenshot(QStringLiteral("root"), server.Environment());
        return saver.state() != QProcess::Running || (!shot.isNull() && Near(shot.pixel(512, 384), Qt::red, 40));
    }, 20000)) << "no red clip at the centre of the screen";
    EXPECT_EQ(saver.state(), QProcess::Running) << saver.readAllStandardError().toStdString();
    EXPECT_TRUE(Near(shot.pixel(20, 20), Qt::black, 40)) << QColor(shot.pixel(20, 20)).name().toStdString();

    saver.terminate();
    EXPECT_TRUE(saver.waitForFinished(15000));
    EXPECT_EQ(saver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(saver.exitCode(), 0);
}

TEST_F(PackageTest, ASettingsDirectoryThatIsALinkStopsTheRunWithAReason) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral(".config"))));
    ASSERT_TRUE(QFile::link(elsewhere.path(), ConfigDir()));
    GiveTo(home_.path(), user_);

    XServer server;
    QProcess run;
    Start(run, server, QStringLiteral("/s"));
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(run.readAllStandardError().contains("is a symbolic link"));
    EXPECT_TRUE(VisibleWindowsOfClass(QStringLiteral("cinelume"), server.Environment()).isEmpty());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

}  // namespace
}  // namespace cl::test
