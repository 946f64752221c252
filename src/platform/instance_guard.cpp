#include "platform/instance_guard.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cl {
namespace {

// A directory of the user's own that no one else may create files in.
bool IsPrivateDirectory(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Every spelling of one directory (a symlink, "/./") gives one name: a hash of its real path.
std::string LockName(const std::string& moduleDir, const char* kind) {
    char real[PATH_MAX];
    const std::string canonical = ::realpath(moduleDir.c_str(), real) != nullptr ? std::string(real) : moduleDir;
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (const unsigned char c : canonical) hash = (hash ^ c) * 1099511628211ULL;
    char name[96];
    std::snprintf(name, sizeof name, "cinelume-%u-%016llx-%s.lock", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(hash), kind);
    return name;
}

int OpenLock(const std::string& path) {
    if (path.empty()) return -1;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// 1 locked, 0 held by another run, -1 no lock could be tried.
int TryLock(int fd) {
    if (fd < 0) return -1;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return 1;
    return errno == EWOULDBLOCK ? 0 : -1;
}

}  // namespace

std::string InstanceLockDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateDirectory(runtime)) return runtime;
    const char* tmp = std::getenv("TMPDIR");
    std::string own = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
    while (own.size() > 1 && own.back() == '/') own.pop_back();
    own += "/cinelume-" + std::to_string(::getuid());
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return IsPrivateDirectory(own) ? own : std::string();
}

InstanceGuard::InstanceGuard(const std::string& moduleDir, RunKind kind) : kind_(kind) {
    const std::string directory = InstanceLockDirectory();
    if (directory.empty()) return;
    saverLock_ = directory + "/" + LockName(moduleDir, "saver");
    setupLock_ = directory + "/" + LockName(moduleDir, "setup");
}

InstanceGuard::~InstanceGuard() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

bool InstanceGuard::Acquire() {
    if (fd_ >= 0) return true;
    const int fd = OpenLock(kind_ == RunKind::Saver ? saverLock_ : setupLock_);
    const int own = TryLock(fd);
    // Without a lock file nothing can tell another run apart: let this one go on rather than
    // refuse every run.
    if (own < 0) {
        if (fd >= 0) ::close(fd);
        return true;
    }
    if (own == 0) {
        ::close(fd);
        return false;
    }
    if (kind_ == RunKind::Configure) {
        // A saver run going on: the setup window waits until it has ended.
        const int saver = OpenLock(saverLock_);
        const int free = TryLock(saver);
        if (saver >= 0) ::close(saver);  // a lock taken only to test is released with it
        if (free == 0) {
            ::close(fd);
            return false;
        }
    }
    fd_ = fd;
    return true;
}

int InstanceGuard::KeepAcrossExec() {
    if (fd_ < 0) return -1;
    const int flags = ::fcntl(fd_, F_GETFD);
    if (flags >= 0) ::fcntl(fd_, F_SETFD, flags & ~FD_CLOEXEC);
    return fd_;
}

}  // namespace cl
