#pragma once
// Where a run keeps its settings and playlists, decided once by the launcher: the program
// directory when the user can write to it and it is not under /usr (a build tree, the demo, a
// per-user install), else a directory of the user's own, ${XDG_CONFIG_HOME:-~/.config}/cinelume
// (a system-wide install; root's too, so that nothing is written under /usr at run time).
// Nothing is ever moved from one to the other. Plain C++: the launcher links no Qt.

#include <functional>
#include <string>

namespace cl::launch {

struct ModuleDirectoryPlaces {
    std::string programDir;     // the directory of the programs (cinelume-saver and the others)
    std::string xdgConfigHome;  // XDG_CONFIG_HOME as set: empty or relative ones do not count
    std::string home;           // the user's home directory
};

struct ModuleDirectoryChoice {
    std::string path;     // the module directory; empty when none can be used
    std::string problem;  // why none can be used, in words for the user
};

// True when the user may create files in the directory (access(2), symlinks resolved) and it is
// not /usr or under it (symlinks resolved too).
bool UserMayKeepSettingsIn(const std::string& directory);

// Decides the module directory. The per-user directory and its missing parents are created
// with mode 0700; one that is already there keeps its mode. It is refused when it is a
// symbolic link, no directory, or owned by someone else.
ModuleDirectoryChoice ChooseModuleDirectory(
    const ModuleDirectoryPlaces& places,
    const std::function<bool(const std::string&)>& mayKeepSettings = UserMayKeepSettingsIn);

// The places of this process: XDG_CONFIG_HOME, and HOME or else the password database's entry.
ModuleDirectoryPlaces PlacesOfThisProcess(const std::string& programDir);

}  // namespace cl::launch
