#pragma once
// The kind of run, decided once from the arguments and what the environment says. The
// launcher turns it into the program it execs; nothing later decides again.
//
// The rules, in this order:
//   --help or -h among the arguments          usage, status 0
//   --version among the arguments             the version, status 0
//   exactly "/c" (the arguments joined by single blanks)   the setup window
//   XScreenSaver's "-window-id ID", else XSCREENSAVER_WINDOW   play inside that host's window,
//                                             always on X11; a value that is no window id is
//                                             refused
//   anything else                             the saver, on Wayland when WAYLAND_DISPLAY names a
//                                             compositor that answers and QT_QPA_PLATFORM asks
//                                             for no other platform, else on X11
// A run that needs a display and finds none that answers is refused with the names it tried.
// Plain C++: the launcher links neither Qt nor libmpv.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cl::launch {

enum class PlanKind {
    Help,
    Version,
    Setup,
    X11Saver,      // the locker covers first, then plays
    WaylandSaver,  // the saver with its own gate
    Hosted,        // inside a host's window (XScreenSaver, xsecurelock)
    Refused,       // nothing runs: problem says why, status 1
};

enum class Platform { X11, Wayland };

// What the plan needs to know of the environment, gathered once (RunFactsOfThisProcess).
struct RunFacts {
    std::optional<std::string> hostWindow;  // XSCREENSAVER_WINDOW when set
    std::string xDisplay;                   // DISPLAY
    bool xAnswers = false;                  // a server takes connections at DISPLAY
    std::string waylandDisplay;             // WAYLAND_DISPLAY
    bool waylandAnswers = false;            // a compositor takes connections there
    std::string qpaPlatform;                // QT_QPA_PLATFORM
};

struct RunPlan {
    PlanKind kind = PlanKind::Refused;
    Platform platform = Platform::X11;  // for Setup, X11Saver, WaylandSaver, Hosted
    std::uint32_t hostWindow = 0;       // Hosted only
    std::string problem;                // Refused only: one line for standard error
};

RunPlan PlanFor(const std::vector<std::string>& arguments, const RunFacts& facts);

// The value QT_QPA_PLATFORM must have for the plan, or nothing when Qt's own choice is the
// plan's (no Wayland display set, or a platform asked for already).
std::optional<std::string> QtPlatformFor(const RunPlan& plan, const RunFacts& facts);

// A window id written as decimal or 0x-hex digits (surrounding blanks allowed); nothing for
// any other text, an id of 0 or one beyond 32 bits.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

// The environment of this process, and whether its displays answer (a connect to their sockets).
RunFacts RunFactsOfThisProcess();

// Whether an X server listens at the display name (":0", "unix:1.0", "/tmp/.X11-unix/X0"); a
// display on another host counts as answering (the program that opens it says what it finds).
bool XDisplayAnswers(const std::string& display);
// Whether a compositor listens on the socket WAYLAND_DISPLAY names (a path, or a name in
// runtimeDir, as libwayland reads it).
bool WaylandDisplayAnswers(const std::string& display, const std::string& runtimeDir);

}  // namespace cl::launch
