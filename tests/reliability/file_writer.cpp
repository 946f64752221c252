// A child process for the crash-safety tests: writes one of the program's files through the
// program's own store and playlist code, in a loop (to be killed at a random point) or once
// (under a file-size limit, a full file system or a read-only module directory).
//
//   cl_file_writer [--fsize BYTES] [--tmpfs KB --result PATH] [--readonly] DIR KIND MODE
//     KIND: clini, winini, themes, group, backup, copy (Copy Video's file copy), load
//     MODE: loop   write version a, then b, save both as DIR/expect-a.bin and expect-b.bin,
//                  print "ready <microseconds of one write>" and write b, a, b, ... forever
//           a | b  write that version once
// Exit status: 0 the write reported success, 3 it reported failure, 77 the fault cannot be
// set up here, 2 bad usage, 4 a write failed in the loop.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "playlists/playlist_files.h"
#include "setup/copy_video.h"
#include "store/settings.h"

namespace {

using Version = std::function<bool(const QString& dir)>;

struct Kind {
    QString file;  // the file the versions write
    Version a, b;
};

QList<QByteArray> Clips(int count) {
    QList<QByteArray> clips;
    for (int i = 0; i < count; ++i) clips << "/media/clips/clip-" + QByteArray::number(i) + ".avi";
    return clips;
}

QStringList Groups(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) names << QStringLiteral("g%1").arg(i, 6, 10, QLatin1Char('0'));
    return names;
}

constexpr int kSmallSource = 64 << 10;
constexpr int kLargeSource = 3 << 20;

// A file of size bytes of a fixed pattern, made when it is missing.
QString Source(const QString& dir, const char* name, int size) {
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (QFileInfo(path).size() != size) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + size) % 251);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    }
    return path;
}

std::map<std::string, Kind> Kinds() {
    std::map<std::string, Kind> kinds;
    kinds["clini"] = {QStringLiteral("cl.ini"),
                      [](const QString& d) { return cl::Settings(d).WriteSetting("PASSWORD", "Pword", "OLDCLEAR"); },
                      [](const QString& d) {
                          return cl::Settings(d).WriteSetting("PASSWORD", "Pword", QByteArray(200000, 'v'));
                      }};
    kinds["winini"] = {QStringLiteral("win.ini"),
                       [](const QString& d) { return cl::Settings(d).WriteDriverSetting("DefaultVideo", "Window"); },
                       [](const QString& d) {
                           return cl::Settings(d).WriteDriverSetting("DefaultVideo", "240 Line Fullscreen");
                       }};
    kinds["themes"] = {QStringLiteral("clthemes.dat"),
                       [](const QString& d) { return cl::PlaylistFiles(d).SaveThemeList({"default", "water"}); },
                       [](const QString& d) { return cl::PlaylistFiles(d).SaveThemeList(Groups(30000)); }};
    kinds["group"] = {QStringLiteral("water.dat"),
                      [](const QString& d) { return cl::PlaylistFiles(d).SavePlaylistFile("water.dat", Clips(3)); },
                      [](const QString& d) { return cl::PlaylistFiles(d).SavePlaylistFile("water.dat", Clips(20000)); }};
    kinds["backup"] = {cl::kBackupPlaylistFile,
                       [](const QString& d) { return cl::PlaylistFiles(d).SavePlaylistFile(cl::kBackupPlaylistFile, Clips(1)); },
                       [](const QString& d) {
                           return cl::PlaylistFiles(d).SavePlaylistFile(cl::kBackupPlaylistFile, Clips(20000));
                       }};
    // The editors' copy of a clip: a small and a large source beside the copy, made on first use.
    kinds["copy"] = {QStringLiteral("copy.avi"),
                     [](const QString& d) { return cl::CopyFileSafely(Source(d, "source-a.bin", kSmallSource), d + "/copy.avi"); },
                     [](const QString& d) { return cl::CopyFileSafely(Source(d, "source-b.bin", kLargeSource), d + "/copy.avi"); }};
    // Loading absent files creates them empty when it can; it must never fail hard.
    kinds["load"] = {QStringLiteral("absent.dat"),
                     [](const QString& d) {
                         cl::PlaylistFiles files(d);
                         const cl::PlaylistRead read = files.ReadPlaylist(QStringLiteral("absent.dat"));
                         const QStringList names = files.LoadThemeList();
                         return read.records.isEmpty() && read.error.isEmpty() && names.isEmpty();
                     },
                     [](const QString&) { return true; }};
    return kinds;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A private mount namespace in which dir is a small tmpfs holding dir's files, filled up.
bool MountFullTmpfs(const QString& dir, int kilobytes) {
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        files[name] = ReadFile(QDir(dir).filePath(name));
    const QByteArray path = QFile::encodeName(dir);
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", path.constData(), "tmpfs", 0, options.c_str()) != 0)
        return false;
    for (const auto& [name, bytes] : files)
        if (!WriteFile(QDir(dir).filePath(name), bytes)) return false;
    // Fill what is left, so that the next write meets a full disk.
    const int fd = ::open((path + "/filler").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {}
    while (::write(fd, block, 1) > 0) {}
    ::close(fd);
    return true;
}

bool BindReadOnly(const QString& dir) {
    const QByteArray path = QFile::encodeName(dir);
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    long long fsize = -1;
    int tmpfsKb = 0;
    bool readOnly = false;
    QString result;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (!std::strcmp(argv[i], "--fsize") && i + 1 < argc) fsize = std::atoll(argv[++i]);
        else if (!std::strcmp(argv[i], "--tmpfs") && i + 1 < argc) tmpfsKb = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--result") && i + 1 < argc) result = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--readonly")) readOnly = true;
        else return 2;
    }
    if (argc - i != 3) return 2;
    const QString dir = QString::fromLocal8Bit(argv[i]);
    const auto kinds = Kinds();
    const auto kind = kinds.find(argv[i + 1]);
    const std::string mode = argv[i + 2];
    if (kind == kinds.end()) return 2;
    const QString target = QDir(dir).filePath(kind->second.file);

    // The copy's sources exist before any fault is set up.
    if (kind->first == "copy") {
        Source(dir, "source-a.bin", kSmallSource);
        Source(dir, "source-b.bin", kLargeSource);
    }
    if (fsize >= 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        const rlimit limit{static_cast<rlim_t>(fsize), static_cast<rlim_t>(fsize)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 77;
    }
    if (tmpfsKb > 0 && !MountFullTmpfs(dir, tmpfsKb)) return 77;
    if (readOnly && !BindReadOnly(dir)) return 77;

    if (mode == "a" || mode == "b") {
        const bool ok = (mode == "a" ? kind->second.a : kind->second.b)(dir);
        if (!result.isEmpty() && !WriteFile(result, ReadFile(target))) return 77;
        return ok ? 0 : 3;
    }
    if (mode != "loop") return 2;
    if (!kind->second.a(dir) || !WriteFile(QDir(dir).filePath("expect-a.bin"), ReadFile(target))) return 4;
    QElapsedTimer timer;
    timer.start();
    if (!kind->second.b(dir) || !WriteFile(QDir(dir).filePath("expect-b.bin"), ReadFile(target))) return 4;
    std::printf("ready %lld\n", static_cast<long long>(timer.nsecsElapsed() / 1000));
    std::fflush(stdout);
    for (;;)
        if (!kind->second.a(dir) || !kind->second.b(dir)) return 4;
}
