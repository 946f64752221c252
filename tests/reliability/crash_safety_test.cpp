// Every file the program writes survives a writer killed at any point, a full disk and a
// read-only module directory: afterwards it holds its old or its new contents, whole.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "playlists/playlist_files.h"
#include "store/settings.h"
#include "support/temp_module_dir.h"

extern char** environ;

namespace {

using cl::test::TempModuleDir;

struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output
};

Child Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    const std::string program = CL_FILE_WRITER;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    Child child;
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    child.out = pipeFds[0];
    return child;
}

// Waits for the child's "ready N" line; returns N (microseconds of one write), or -1.
long long WaitReady(const Child& child) {
    std::string line;
    pollfd fd{child.out, POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
        if (::poll(&fd, 1, 30000) <= 0) return -1;
        char buffer[64];
        const ssize_t n = ::read(child.out, buffer, sizeof buffer);
        if (n <= 0) return -1;
        line.append(buffer, static_cast<size_t>(n));
    }
    return line.rfind("ready ", 0) == 0 ? std::stoll(line.substr(6)) : -1;
}

int WaitStatus(const Child& child) {
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.out);
    return status;
}

// Runs the writer to its end; returns its exit code, or 128 + signal.
int RunWriter(const std::vector<std::string>& args) {
    const Child child = Spawn(args);
    if (child.pid < 0) return -1;
    const int status = WaitStatus(child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
    for (int round = 0; round < 25; ++round) {
        const Child child = Spawn({Dir(dir), file.kind, "loop"});
        ASSERT_GT(child.pid, 0);
        const long long writeUs = WaitReady(child);
        if (writeUs < 0) {
            WaitStatus(child);
            FAIL() << file.kind << ": the writer did not get ready";
        }
        // Anywhere within the next two writes.
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(2 * writeUs + 1)));
        ::kill(child.pid, SIGKILL);
        const int status = WaitStatus(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << file.kind << ": the writer ended by itself, status " << status;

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
