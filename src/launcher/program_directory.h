#pragma once
// Where the launcher's programs live: beside the launcher (a build tree, the demo's module
// directory), else at the installed place relative to it (PREFIX/bin/cinelume starts
// PREFIX/libexec/cinelume/...).

#include <optional>
#include <string>

namespace cl::launch {

// The directory of the running executable, symlinks resolved (/proc/self/exe).
std::string LauncherDirectory();

// The first of launcherDir and launcherDir/installedRelative that holds an executable
// cinelume-saver; nothing when neither does.
std::optional<std::string> FindProgramDirectory(const std::string& launcherDir, const std::string& installedRelative);

}  // namespace cl::launch
