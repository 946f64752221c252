#pragma once
#include <QString>

namespace cl {

// The previous-instance indication: one per user and module directory, held by every
// configuration or saver run until it ends. It leaves no file in the module directory and
// a run that crashed does not block the next one (the lock dies with its process).
class InstanceGuard {
public:
    explicit InstanceGuard(const QString& moduleDir);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // Takes the indication; false when another running instance holds it.
    bool Acquire();

private:
    QString lockPath_;
    int fd_ = -1;
};

}  // namespace cl
