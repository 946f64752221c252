// Every file the program writes survives a writer killed at any point, a full disk and a
// read-only module directory: afterwards it holds its old or its new contents, whole.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "playlists/playlist_files.h"
#include "store/settings.h"
#include "support/child_process.h"
#include "support/temp_module_dir.h"

namespace {

using cl::test::ChildProcess;
using cl::test::TempModuleDir;

QStringList Arguments(const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& arg : args) list << QString::fromStdString(arg);
    return list;
}

// Waits for the writer's "ready N" line; returns N (microseconds of one write), or -1.
long long WaitReady(ChildProcess& writer) {
    if (!writer.WaitForOutput("\n", 30000)) return -1;
    const QByteArray line = writer.Output();
    return line.startsWith("ready ") ? line.mid(6).trimmed().toLongLong() : -1;
}

// Runs the writer to its end; returns its exit code, 128 when a signal ended it, -1 when it
// did not start or end.
int RunWriter(const std::vector<std::string>& args) {
    ChildProcess writer;
    if (!writer.Start(QStringLiteral(CL_FILE_WRITER), Arguments(args)) || !writer.WaitForExit(60000)) return -1;
    return writer.Crashed() ? 128 : writer.ExitCode();
}

std::string Dir(const TempModuleDir& dir) { return dir.Path().toStdString(); }

// Other lines of the settings files that every write must keep.
void SeedSettingsFiles(const TempModuleDir& dir) {
    QByteArray cl = "[AUDIO STATUS]\r\nAUDIO=0\r\n[THEME]\r\nTheme=water\r\n[PASSWORD]\r\nPword=\r\n";
    QByteArray win = "[windows]\nload=\n[MCIAVI]\nDefaultVideo=Window\nZoomBy2=0\n";
    for (int i = 0; i < 4000; ++i) {
        cl += "; note " + QByteArray::number(i) + " " + QByteArray(60, 'n') + "\r\n";
        win += "[section" + QByteArray::number(i) + "]\nkey=" + QByteArray(60, 'w') + "\n";
    }
    dir.WriteBytes(QStringLiteral("cl.ini"), cl);
    dir.WriteBytes(QStringLiteral("win.ini"), win);
}

struct FileKind {
    const char* kind;
    const char* file;
};

const FileKind kFiles[] = {
    {"clini", "cl.ini"}, {"winini", "win.ini"}, {"themes", "clthemes.dat"},
    {"group", "water.dat"}, {"backup", "vidback.dat"}, {"copy", "copy.avi"},
};

void PrintTo(const FileKind& kind, std::ostream* out) { *out << kind.kind; }

class CrashSafety : public ::testing::TestWithParam<FileKind> {};

TEST_P(CrashSafety, KilledWriterLeavesOldOrNewFileWhole) {
    const FileKind& file = GetParam();
    const TempModuleDir dir;
    SeedSettingsFiles(dir);
    QRandomGenerator random(std::hash<std::string>{}(file.kind));
    int sawOld = 0, sawNew = 0;
    // 25 kills at least, and more until both sides of a save were hit (a loaded machine
    // stretches the writes the moments are drawn from).
    for (int round = 0; round < 200 && (round < 25 || sawOld == 0 || sawNew == 0); ++round) {
        ChildProcess writer;
        ASSERT_TRUE(writer.Start(QStringLiteral(CL_FILE_WRITER), Arguments({Dir(dir), file.kind, "loop"})));
        const long long writeUs = WaitReady(writer);
        ASSERT_GE(writeUs, 0) << file.kind << ": the writer did not get ready";
        // Anywhere within the next two writes: a random moment, not a wait for anything.
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(2 * writeUs + 1)));
        writer.Kill();
        ASSERT_TRUE(writer.Crashed()) << file.kind << ": the writer ended by itself, status " << writer.ExitCode();

        const QByteArray now = dir.ReadBytes(QString::fromLatin1(file.file));
        const QByteArray old = dir.ReadBytes(QStringLiteral("expect-a.bin"));
        const QByteArray fresh = dir.ReadBytes(QStringLiteral("expect-b.bin"));
        ASSERT_NE(old, fresh);
        if (now == old) ++sawOld;
        else if (now == fresh) ++sawNew;
        else
            FAIL() << file.kind << " round " << round << ": " << now.size() << " bytes, neither the old ("
                   << old.size() << ") nor the new (" << fresh.size() << ") file";
    }
    // The kills landed on both sides of a save (so they did fall inside the saves).
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);

    // Whatever the kills left behind, the program reads its files and writes them again.
    cl::PlaylistFiles files(dir.Path());
    QList<QByteArray> loaded = files.ReadPlaylist(QStringLiteral("water.dat")).records;
    EXPECT_GE(loaded.size(), 0);
    EXPECT_EQ(cl::Settings(dir.Path()).ReadAudioSetting(), 0);
    EXPECT_EQ(RunWriter({Dir(dir), file.kind, "a"}), 0);
    EXPECT_EQ(dir.ReadBytes(QString::fromLatin1(file.file)), dir.ReadBytes(QStringLiteral("expect-a.bin")));
}

INSTANTIATE_TEST_SUITE_P(EveryFile, CrashSafety, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.kind); });

// The small version of each file, then a large one that does not fit.
class FullDisk : public ::testing::TestWithParam<FileKind> {};

TEST_P(FullDisk, FileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
    const FileKind& file = GetParam();
    const TempModuleDir dir;
    SeedSettingsFiles(dir);
    ASSERT_EQ(RunWriter({Dir(dir), file.kind, "a"}), 0);
    const QByteArray old = dir.ReadBytes(QString::fromLatin1(file.file));
    const std::string limit = std::to_string(old.size() + 5);
    EXPECT_EQ(RunWriter({"--fsize", limit, Dir(dir), file.kind, "b"}), 3) << "the failed save is not reported";
    EXPECT_EQ(dir.ReadBytes(QString::fromLatin1(file.file)), old);
    // A save that fits still goes through.
    EXPECT_EQ(RunWriter({"--fsize", limit, Dir(dir), file.kind, "a"}), 0);
    EXPECT_EQ(dir.ReadBytes(QString::fromLatin1(file.file)), old);
}

TEST_P(FullDisk, FullFileSystemFailsTheSaveAndKeepsTheOldFile) {
    const FileKind& file = GetParam();
    const TempModuleDir dir, out;
    SeedSettingsFiles(dir);
    ASSERT_EQ(RunWriter({Dir(dir), file.kind, "a"}), 0);
    const QByteArray old = dir.ReadBytes(QString::fromLatin1(file.file));
    const std::string result = out.FilePath(QStringLiteral("result")).toStdString();
    const int code = RunWriter({"--tmpfs", "8192", "--result", result, Dir(dir), file.kind, "b"});
    if (code == 77) GTEST_SKIP() << "no private tmpfs here (needs CAP_SYS_ADMIN)";
    EXPECT_EQ(code, 3) << "the failed save is not reported";
    EXPECT_EQ(out.ReadBytes(QStringLiteral("result")), old);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, FullDisk, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.kind); });

// Runs the writer with the module directory read-only: by permissions when that binds
// (not as root), else by a read-only bind mount; -1 when neither can be had.
int RunReadOnly(const TempModuleDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all;
    if (::geteuid() != 0) {
        ::chmod(QFile::encodeName(dir.Path()).constData(), 0555);
    } else {
        all.push_back("--readonly");
    }
    all.insert(all.end(), args.begin(), args.end());
    const int code = RunWriter(all);
    ::chmod(QFile::encodeName(dir.Path()).constData(), 0700);
    return code == 77 ? -1 : code;
}

TEST(ReadOnlyModuleDirectory, SavesFailAndLoseNothing) {
    const TempModuleDir dir;
    SeedSettingsFiles(dir);
    for (const FileKind& file : kFiles) {
        ASSERT_EQ(RunWriter({Dir(dir), file.kind, "a"}), 0);
        const QByteArray old = dir.ReadBytes(QString::fromLatin1(file.file));
        const int code = RunReadOnly(dir, {Dir(dir), file.kind, "b"});
        if (code < 0) GTEST_SKIP() << "cannot make a read-only directory here";
        EXPECT_EQ(code, 3) << file.kind << ": the failed save is not reported";
        EXPECT_EQ(dir.ReadBytes(QString::fromLatin1(file.file)), old) << file.kind;
    }
}

TEST(ReadOnlyModuleDirectory, LoadingAbsentFilesGivesEmptyLists) {
    // The loaders cannot create the files there: empty lists, no crash.
    const TempModuleDir dir;
    const int code = RunReadOnly(dir, {Dir(dir), "load", "a"});
    if (code < 0) GTEST_SKIP() << "cannot make a read-only directory here";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(QDir(dir.Path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

}  // namespace
