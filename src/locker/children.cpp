#include "locker/children.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace cl::lock {

void CloseDescriptorsBut(std::initializer_list<int> keep) {
    int sorted[8];
    size_t count = 0;
    for (const int fd : keep)
        if (fd >= 3 && count < std::size(sorted)) sorted[count++] = fd;
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) std::swap(sorted[j - 1], sorted[j]);
    unsigned from = 3;
    for (size_t i = 0; i < count; ++i) {
        const unsigned fd = static_cast<unsigned>(sorted[i]);
        if (fd < from) continue;
        if (fd > from) close_range(from, fd - 1, 0);
        from = fd + 1;
    }
    close_range(from, ~0U, 0);
}

int SealedCopy(const char* path) {
    const int source = open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0) return -1;
    struct stat info{};
    const int copy = fstat(source, &info) == 0 && S_ISREG(info.st_mode)
                         ? memfd_create("cinelume-prompt", MFD_CLOEXEC | MFD_ALLOW_SEALING)
                         : -1;
    bool copied = copy >= 0;
    for (off_t at = 0; copied && at < info.st_size;) copied = sendfile(copy, source, &at, info.st_size - at) > 0;
    close(source);
    int readOnly = -1;
    if (copied) {
        // A read-only descriptor to exec from (exec refuses a file open for writing), then a
        // mode that lets the user execute the copy but not read it.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", copy);
        readOnly = open(self, O_RDONLY | O_CLOEXEC);
        if (readOnly >= 0 && (fchmod(copy, 0111) != 0 ||
                              fcntl(copy, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)) {
            close(readOnly);
            readOnly = -1;
        }
    }
    if (copy >= 0) close(copy);
    return readOnly;
}

void ContinueTracee(pid_t pid, int status, Child& prompt) {
    if (!WIFSTOPPED(status)) return;
    const int signal = WSTOPSIG(status);
    if (pid == prompt.pid && prompt.traced && !prompt.traceReady && signal == SIGTRAP) {
        // The stop right after exec, before the prompt's first instruction: from here on the
        // prompt dies with the locker, and each thread it makes is traced by the locker too,
        // so that none is left for another tracer.
        ptrace(PTRACE_SETOPTIONS, pid, nullptr,
               reinterpret_cast<void*>(static_cast<long>(PTRACE_O_EXITKILL | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC)));
        prompt.traceReady = true;
        ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        return;
    }
    siginfo_t info{};
    const bool delivery = ptrace(PTRACE_GETSIGINFO, pid, nullptr, &info) == 0;
    // Event stops (a new thread, an exec), a new thread's first stop and group stops go on at
    // once; every other signal is delivered as it would be without a tracer. A stop signal is
    // not: a stopped prompt would hang the dialog until the watchdog, and nobody but the
    // locker has a reason to stop it.
    const bool passOn = delivery && (status >> 16) == 0 && signal != SIGSTOP && signal != SIGTSTP &&
                        signal != SIGTTIN && signal != SIGTTOU && signal != SIGTRAP;
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(passOn ? signal : 0)));
}

namespace {

// In the forked child, before exec: no way back into the locker's state.
[[noreturn]] void BecomeChild(const ChildStart& start, int report, int input, pid_t locker) {
    char* const* argv = start.argv;
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != locker) _exit(1);  // the locker died before the line above
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGCHLD}) std::signal(signal, SIG_DFL);
    // The child keeps its standard three and its own pipe ends, nothing else: neither the
    // locker's descriptors nor any its own parent left open without close-on-exec.
    CloseDescriptorsBut({report, input, start.programFd});
    fcntl(report, F_SETFD, 0);
    setenv(protocol::kRoleVariable, start.role, 1);
    setenv(protocol::kWindowVariable, protocol::FormatWindowId(start.window).c_str(), 1);
    setenv(protocol::kReportFdVariable, protocol::FormatDescriptor(report).c_str(), 1);
    unsetenv(protocol::kInputFdVariable);
    unsetenv(protocol::kMessageVariable);
    if (input >= 0) {
        fcntl(input, F_SETFD, 0);
        setenv(protocol::kInputFdVariable, protocol::FormatDescriptor(input).c_str(), 1);
    }
    // The locker becomes the tracer before the exec: from the exec's first instruction no
    // other process can attach to this one. Where tracing is forbidden (Yama's scope 3) the
    // prompt still starts: a lock that can never be unlocked would be worse, and the sealed
    // copy it runs from keeps it undumpable all the same.
    if (start.traced) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    if (start.programFd >= 0)
        fexecve(start.programFd, argv, environ);
    else
        execvp(argv[0], argv);
    std::fprintf(stderr, "cinelume: cannot start %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

void Pause(long milliseconds) {
    timespec delay{0, milliseconds * 1000000L};
    nanosleep(&delay, nullptr);
}

// Reaps what has ended; a traced child's stops go on as ContinueTracee says.
void ReapEnded(Child* const* children, int count) {
    int status = 0;
    pid_t pid = 0;
    while ((pid = waitpid(-1, &status, WNOHANG | __WALL)) > 0) {
        for (int i = 0; i < count; ++i) {
            Child& child = *children[i];
            if (WIFSTOPPED(status)) {
                if (child.traced) ContinueTracee(pid, status, child);
            } else if (pid == child.pid) {
                ForgetChild(child);
            }
        }
    }
    if (pid < 0 && errno == ECHILD)
        for (int i = 0; i < count; ++i) ForgetChild(*children[i]);
}

}  // namespace

bool StartChild(Child& child, const ChildStart& start) {
    const bool withInput = start.withInput;
    int report[2] = {-1, -1};
    int input[2] = {-1, -1};
    const auto fail = [&] {
        for (int fd : {report[0], report[1], input[0], input[1]})
            if (fd >= 0) close(fd);
        return false;
    };
    if (pipe2(report, O_CLOEXEC) != 0) return fail();
    if (withInput && pipe2(input, O_CLOEXEC) != 0) return fail();
    const pid_t locker = getpid();
    const pid_t pid = fork();
    if (pid < 0) return fail();
    if (pid == 0) BecomeChild(start, report[1], input[0], locker);
    setpgid(pid, pid);  // also here, so that a signal right after the fork reaches the group
    close(report[1]);
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    if (withInput) {
        close(input[0]);
        fcntl(input[1], F_SETFL, O_NONBLOCK);  // a hung prompt must never stop the locker
    }
    child.pid = pid;
    child.report = report[0];
    child.input = input[1];
    child.lines.Reset();
    child.traced = start.traced;
    child.traceReady = false;
    return true;
}

long ReadSome(int fd, char* buffer, unsigned long size) {
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0) return n;
        if (errno != EINTR) return errno == EAGAIN ? -1 : 0;
    }
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void ForgetChild(Child& child) {
    CloseFd(child.report);
    CloseFd(child.input);
    child.pid = -1;
}

void SignalChild(const Child& child, int signal) {
    if (child.Running()) kill(-child.pid, signal);
}

void EndChildren(Child* const* children, int count) {
    for (int i = 0; i < count; ++i) SignalChild(*children[i], SIGTERM);
    for (int waited = 0;; waited += 10) {
        ReapEnded(children, count);
        bool left = false;
        for (int i = 0; i < count; ++i) left = left || children[i]->Running();
        if (!left) return;
        if (waited >= 2000) break;
        Pause(10);
    }
    for (int i = 0; i < count; ++i) SignalChild(*children[i], SIGKILL);
    for (;;) {
        ReapEnded(children, count);
        bool left = false;
        for (int i = 0; i < count; ++i) left = left || children[i]->Running();
        if (!left) return;
        Pause(10);  // a killed process is gone within a moment; nothing here waits on a live one
    }
}

}  // namespace cl::lock
