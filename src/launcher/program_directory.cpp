/*
 * Finds the running launcher's directory through /proc, then probes that directory and an
 * installed place relative to it for the saver program.
 */
#include "launcher/program_directory.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "locker/protocol.h"

namespace cl::launch {

std::string LauncherDirectory() {
    char path[PATH_MAX];
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string executable(path, static_cast<size_t>(length));
    const size_t slash = executable.rfind('/');
    // For "/cinelume" the slash is at 0 and substr would give an empty string, so the root is
    // named outright.
    return slash == 0 ? "/" : executable.substr(0, slash);
}

std::optional<std::string> FindProgramDirectory(const std::string& launcherDir, const std::string& installedRelative) {
    for (const std::string& candidate : {launcherDir, launcherDir + "/" + installedRelative}) {
        if (::access((candidate + "/" + protocol::kSaverProgram).c_str(), X_OK) != 0) continue;
        char real[PATH_MAX];
        // Links and ".." parts are resolved; if that fails, the candidate is returned as written.
        return ::realpath(candidate.c_str(), real) != nullptr ? std::string(real) : candidate;
    }
    return std::nullopt;
}

}  // namespace cl::launch
