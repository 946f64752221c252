#pragma once
// Plain C++ (no Qt): the launcher takes a saver run's indication before anything is on the
// screen, and the setup run tests it from the Qt program; both name the lock files alike.
#include <string>

namespace cl {

// Which runs a previous-instance test counts.
enum class RunKind {
    Configure,  // refused while another configuration run or a saver run goes on
    Saver,      // refused only while another saver run goes on: a saver also starts (and
                // locks) while the setup window is open
};

// The previous-instance indication: one per user, module directory and kind of run, held by
// the run until it ends. The lock files live in the user's runtime directory, or else in a
// directory only the user may write to, never in the module directory, and a run that crashed
// does not block the next one (the lock dies with its process).
class InstanceGuard {
public:
    InstanceGuard(const std::string& moduleDir, RunKind kind);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // Takes the indication; false when a run it must wait for holds one.
    bool Acquire();

    // The descriptor that holds the indication (-1 when none), handed to a program this run
    // becomes: it is kept open across exec, and the indication lasts as long as that program.
    int KeepAcrossExec();

private:
    std::string saverLock_;
    std::string setupLock_;
    RunKind kind_;
    int fd_ = -1;
};

// The directory the lock files live in: $XDG_RUNTIME_DIR when it is the user's own and no
// one else may write to it, else /tmp/cinelume-UID made 0700; empty when neither is safe.
std::string InstanceLockDirectory();

}  // namespace cl
