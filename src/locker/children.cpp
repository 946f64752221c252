#include "locker/children.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace cl::lock {
namespace {

}  // namespace

void CloseDescriptorsBut(int a, int b) {
    if (a > b) std::swap(a, b);
    unsigned from = 3;
    for (const int keep : {a, b}) {
        if (keep < static_cast<int>(from)) continue;
        if (static_cast<unsigned>(keep) > from) close_range(from, static_cast<unsigned>(keep) - 1, 0);
        from = static_cast<unsigned>(keep) + 1;
    }
    close_range(from, ~0U, 0);
}

namespace {

// In the forked child, before exec: no way back into the locker's state.
[[noreturn]] void BecomeChild(char* const argv[], const char* role, unsigned long window, int report, int input,
                              pid_t locker) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != locker) _exit(1);  // the locker died before the line above
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGCHLD}) std::signal(signal, SIG_DFL);
    // The child keeps its standard three and its own pipe ends, nothing else: neither the
    // locker's descriptors nor any its own parent left open without close-on-exec.
    CloseDescriptorsBut(report, input);
    fcntl(report, F_SETFD, 0);
    setenv(protocol::kRoleVariable, role, 1);
    setenv(protocol::kWindowVariable, protocol::FormatWindowId(window).c_str(), 1);
    setenv(protocol::kReportFdVariable, protocol::FormatDescriptor(report).c_str(), 1);
    unsetenv(protocol::kInputFdVariable);
    unsetenv(protocol::kMessageVariable);
    if (input >= 0) {
        fcntl(input, F_SETFD, 0);
        setenv(protocol::kInputFdVariable, protocol::FormatDescriptor(input).c_str(), 1);
    }
    execvp(argv[0], argv);
    std::fprintf(stderr, "cinelume: cannot start %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

void Pause(long milliseconds) {
    timespec delay{0, milliseconds * 1000000L};
    nanosleep(&delay, nullptr);
}

bool Reaped(pid_t pid) {
    const pid_t r = waitpid(pid, nullptr, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

}  // namespace

bool StartChild(Child& child, char* const argv[], const char* role, unsigned long window, bool withInput) {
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
    if (pid == 0) BecomeChild(argv, role, window, report[1], input[0], locker);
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
        bool left = false;
        for (int i = 0; i < count; ++i) {
            Child& child = *children[i];
            if (child.Running() && Reaped(child.pid)) ForgetChild(child);
            left = left || child.Running();
        }
        if (!left) return;
        if (waited >= 2000) break;
        Pause(10);
    }
    for (int i = 0; i < count; ++i) {
        Child& child = *children[i];
        if (!child.Running()) continue;
        SignalChild(child, SIGKILL);
        waitpid(child.pid, nullptr, 0);
        ForgetChild(child);
    }
}

}  // namespace cl::lock
