#include "launcher/module_directory.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cl::launch {
namespace {

std::string ErrorText(int error) { return std::strerror(error); }

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// The path with "." parts, empty parts and a trailing '/' gone ("" for the root).
std::string Cleaned(const std::string& path) {
    std::string cleaned;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") cleaned += "/" + part;
        start = end + 1;
    }
    return cleaned;
}

// Creates each missing directory on the way to path with mode 0700 whatever the umask, as the
// XDG base directory rules ask; directories already there are left as they are.
std::string MakeMissingDirectories(const std::string& path) {
    size_t slash = 0;
    while (slash != std::string::npos) {
        slash = path.find('/', slash + 1);
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            ::chmod(prefix.c_str(), 0700);
        } else if (errno != EEXIST) {
            return "cannot create " + prefix + " for the settings: " + ErrorText(errno);
        }
    }
    return {};
}

// Why the directory at path cannot hold this user's files, or nothing when it can.
std::string RefusalOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return "cannot use the settings directory " + path + ": " + ErrorText(errno);
    if (S_ISLNK(status.st_mode))
        return "the settings directory " + path +
               " is a symbolic link, which Cinelume does not follow; "
               "remove the link or set XDG_CONFIG_HOME to another directory";
    if (!S_ISDIR(status.st_mode)) return "the settings directory " + path + " is there but is no directory";
    if (status.st_uid != ::geteuid()) return "the settings directory " + path + " belongs to another user";
    return {};
}

}  // namespace

bool UserMayKeepSettingsIn(const std::string& directory) {
    char real[PATH_MAX];
    if (::realpath(directory.c_str(), real) == nullptr) return false;
    const std::string path = real;
    // A system's own tree: a package's files there are never a user's settings, root's neither.
    if (path == "/usr" || path.rfind("/usr/", 0) == 0) return false;
    return ::access(real, W_OK | X_OK) == 0;
}

ModuleDirectoryChoice ChooseModuleDirectory(const ModuleDirectoryPlaces& places,
                                            const std::function<bool(const std::string&)>& mayKeepSettings) {
    if (mayKeepSettings(places.programDir)) return {places.programDir, {}};

    std::string base = places.xdgConfigHome;
    if (!IsAbsolute(base)) {
        if (!IsAbsolute(places.home))
            return {{}, "the program's directory " + places.programDir +
                            " cannot hold the settings and there is no home directory to keep them in"};
        base = places.home + "/.config";
    }
    const std::string path = Cleaned(base + "/cinelume");
    std::string problem = MakeMissingDirectories(path);
    if (problem.empty()) problem = RefusalOf(path);
    if (!problem.empty()) return {{}, problem};
    return {path, {}};
}

ModuleDirectoryPlaces PlacesOfThisProcess(const std::string& programDir) {
    ModuleDirectoryPlaces places{programDir, {}, {}};
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) places.xdgConfigHome = xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        places.home = home;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        places.home = entry->pw_dir;
    }
    return places;
}

}  // namespace cl::launch
