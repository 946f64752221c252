#pragma once
// Helpers for the file tests of the stores: a child process with a small file-size limit
// (a full disk that even root cannot write past) and a directory listing.

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cl::test {

// A literal with its NUL bytes (all but the terminator).
template <std::size_t N>
QByteArray Bytes(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

// Runs write in a forked child whose files cannot grow beyond limitBytes; the child's result,
// or nothing when the child did not end normally.
inline std::optional<bool> RunWithFileSizeLimit(rlim_t limitBytes, const std::function<bool()>& write) {
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        const rlimit limit{limitBytes, limitBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(write() ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

// Every entry of dir, hidden ones included (left-over temporary files show here).
inline QStringList EntriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

}  // namespace cl::test
