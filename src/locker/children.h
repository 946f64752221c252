#pragma once
// The locker's child processes: started with a role, a window and pipes in their
// environment, each in a process group of its own, ended by signal. Nothing here waits on a
// child except EndChildren, which waits at most 2 seconds before it kills.

#include <initializer_list>
#include <sys/types.h>

#include "locker/lock_rules.h"

namespace cl::lock {

struct Child {
    pid_t pid = -1;
    bool traced = false;      // the locker is its tracer (the prompt)
    bool traceReady = false;  // its exec stop has been seen and the options set
    int report = -1;  // the locker's end of the child's report pipe
    int input = -1;   // the locker's end of the prompt's input pipe (non-blocking)
    protocol::LineReader lines;
    bool Running() const { return pid > 0; }
};

struct ChildStart {
    char* const* argv = nullptr;
    const char* role = "";
    unsigned long window = 0;
    bool withInput = false;
    int programFd = -1;   // exec this file (a SealedCopy) instead of argv[0]
    bool traced = false;  // the locker becomes its tracer before the exec
};

// Forks and executes argv with CINELUME_ROLE=role, CINELUME_WINDOW=0x<window> and
// CINELUME_REPORT_FD; withInput adds CINELUME_INPUT_FD. The child keeps no other descriptor
// and dies with the locker (SIGTERM; a traced one also by the kernel when its tracer goes).
// False when the fork or a pipe fails (the child then does not exist).
bool StartChild(Child& child, const ChildStart& start);

// A copy of the program file in memory that nobody can change, which the user may execute
// but not read: a process executed from it is not dumpable from its first instruction, so
// another process of the same user can neither attach to it nor read or write its memory.
// The read-only descriptor (close-on-exec), or -1 when no copy could be made.
int SealedCopy(const char* path);

// After waitpid reported a stop of pid (the traced prompt or one of its threads): sets the
// trace options at the stop after exec, and lets every stop go on, with its signal unless
// it is a stop signal.
void ContinueTracee(pid_t pid, int status, Child& prompt);

// Reads what the child has written so far and hands each line to onLine; closes the report
// pipe at its end of file.
template <typename F>
void ReadReports(Child& child, F&& onLine);
// Closes the locker's pipe ends and forgets the child (after it was reaped).
void ForgetChild(Child& child);
// Sends the signal to the child's process group.
void SignalChild(const Child& child, int signal);
// SIGTERM to each running child, SIGKILL to those still there after 2 seconds, then reaps
// them and forgets them (letting a traced child's stops go on meanwhile).
void EndChildren(Child* const* children, int count);

// Closes every descriptor above the standard three except those given (-1: none).
void CloseDescriptorsBut(std::initializer_list<int> keep);

// Low-level reading, for ReadReports: bytes into buffer, 0 at end of file, -1 when nothing
// is there yet.
long ReadSome(int fd, char* buffer, unsigned long size);
void CloseFd(int& fd);

template <typename F>
void ReadReports(Child& child, F&& onLine) {
    char buffer[4096];
    long n = 0;
    while (child.report >= 0 && (n = ReadSome(child.report, buffer, sizeof buffer)) > 0)
        child.lines.Feed(buffer, static_cast<size_t>(n), onLine);
    if (n == 0) CloseFd(child.report);
}

}  // namespace cl::lock
