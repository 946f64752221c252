#pragma once
// Where a run keeps its settings and playlists, decided once at start: the directory of the
// executable when the user can write to it (a build tree, a per-user install), else a
// directory of the user's own, ${XDG_CONFIG_HOME:-~/.config}/cinelume (a system-wide
// package). Nothing is ever moved from one to the other.

#include <QString>
#include <functional>
#include <optional>

namespace cl {

struct ModuleDirectoryPlaces {
    QString executableDir;  // the directory of the running executable
    QString xdgConfigHome;  // XDG_CONFIG_HOME as set: empty or relative ones do not count
    QString home;           // the user's home directory
};

struct ModuleDirectoryChoice {
    QString path;     // the module directory; empty when none can be used
    QString problem;  // why none can be used, in words for the user
};

// True when the user may create files in the directory (access(2), symlinks resolved).
bool UserCanWrite(const QString& directory);

// Decides the module directory. The per-user directory and its missing parents are created
// with mode 0700; one that is already there keeps its mode. It is refused when it is a
// symbolic link, no directory, or owned by someone else.
ModuleDirectoryChoice ChooseModuleDirectory(const ModuleDirectoryPlaces& places,
                                            const std::function<bool(const QString&)>& canWrite = UserCanWrite);

// The module directory of this run, from the directory of the running executable and the
// environment. Nothing when none can be used, after saying why on standard error.
std::optional<QString> ModuleDirectoryOfThisRun(const QString& executableDir);

}  // namespace cl
