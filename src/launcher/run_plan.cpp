#include "launcher/run_plan.h"

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace cl::launch {
namespace {

std::string Trimmed(std::string_view text) {
    const char* blanks = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

bool Has(const std::vector<std::string>& arguments, const char* word) {
    for (const std::string& argument : arguments)
        if (argument == word) return true;
    return false;
}

std::string Joined(const std::vector<std::string>& arguments) {
    std::string joined;
    for (size_t i = 0; i < arguments.size(); ++i) joined += (i == 0 ? "" : " ") + arguments[i];
    return joined;
}

// "wayland", "wayland-egl", or a list of platforms to try that starts with one of them.
bool NamesWayland(const std::string& platform) { return Trimmed(platform).rfind("wayland", 0) == 0; }

std::string XProblem(const RunFacts& facts) {
    if (Trimmed(facts.xDisplay).empty()) return "DISPLAY is not set";
    return "no X server answers at DISPLAY=" + facts.xDisplay;
}

std::string WaylandProblem(const RunFacts& facts) {
    if (Trimmed(facts.waylandDisplay).empty()) return "WAYLAND_DISPLAY is not set";
    return "no compositor answers at WAYLAND_DISPLAY=" + facts.waylandDisplay;
}

RunPlan Refusal(std::string problem) { return {PlanKind::Refused, Platform::X11, 0, std::move(problem)}; }

// The platform of a run that is free to choose: Wayland only when its compositor answers and
// no other platform is asked for (a WAYLAND_DISPLAY left over from an earlier session must not
// send an X11 run, and with it the locker, to a compositor that is not there).
std::optional<Platform> ChoosePlatform(const RunFacts& facts) {
    const bool waylandAsked = Trimmed(facts.qpaPlatform).empty() || NamesWayland(facts.qpaPlatform);
    if (!Trimmed(facts.waylandDisplay).empty() && facts.waylandAnswers && waylandAsked) return Platform::Wayland;
    if (!Trimmed(facts.xDisplay).empty() && facts.xAnswers) return Platform::X11;
    return std::nullopt;
}

// The host's window, from XScreenSaver's argument first, then the environment; nothing when
// neither names one; a refusal when the one given is no window id.
std::optional<RunPlan> HostedPlan(const std::vector<std::string>& arguments, const RunFacts& facts) {
    std::optional<std::string> text;
    std::string source;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "-window-id") continue;
        if (i + 1 >= arguments.size()) return Refusal("-window-id needs a window id (decimal or 0x-hex)");
        text = arguments[i + 1];
        source = "-window-id " + arguments[i + 1];
        break;
    }
    if (!text && facts.hostWindow) {
        text = *facts.hostWindow;
        source = "XSCREENSAVER_WINDOW=\"" + *facts.hostWindow + "\"";
    }
    if (!text) return std::nullopt;
    const std::optional<std::uint32_t> id = ParseWindowId(*text);
    if (!id) return Refusal(source + " is no window id (decimal or 0x-hex)");
    // A host's window is an X window, also inside a Wayland session (Xwayland).
    if (Trimmed(facts.xDisplay).empty() || !facts.xAnswers)
        return Refusal("cannot open the display: " + XProblem(facts));
    return RunPlan{PlanKind::Hosted, Platform::X11, *id, {}};
}

}  // namespace

RunPlan PlanFor(const std::vector<std::string>& arguments, const RunFacts& facts) {
    if (Has(arguments, "--help") || Has(arguments, "-h")) return {PlanKind::Help, Platform::X11, 0, {}};
    if (Has(arguments, "--version")) return {PlanKind::Version, Platform::X11, 0, {}};
    const bool setup = Joined(arguments) == "/c";
    if (!setup) {
        if (std::optional<RunPlan> hosted = HostedPlan(arguments, facts)) return *hosted;
    }
    const std::optional<Platform> platform = ChoosePlatform(facts);
    if (!platform) return Refusal("cannot open the display: " + XProblem(facts) + ", " + WaylandProblem(facts));
    if (setup) return {PlanKind::Setup, *platform, 0, {}};
    return {*platform == Platform::Wayland ? PlanKind::WaylandSaver : PlanKind::X11Saver, *platform, 0, {}};
}

std::optional<std::string> QtPlatformFor(const RunPlan& plan, const RunFacts& facts) {
    // Left to itself Qt takes wayland whenever WAYLAND_DISPLAY is set: an X11 run in a Wayland
    // session (a host's X window, the locker's children) must stay on Xwayland.
    if (!Trimmed(facts.qpaPlatform).empty() || Trimmed(facts.waylandDisplay).empty()) return std::nullopt;
    switch (plan.kind) {
    case PlanKind::Setup:
    case PlanKind::X11Saver:
    case PlanKind::WaylandSaver:
    case PlanKind::Hosted:
        return plan.platform == Platform::Wayland ? "wayland" : "xcb";
    default:
        return std::nullopt;
    }
}

std::optional<std::uint32_t> ParseWindowId(std::string_view text) {
    const std::string trimmed = Trimmed(text);
    if (trimmed.empty()) return std::nullopt;
    const bool hex = trimmed.rfind("0x", 0) == 0 || trimmed.rfind("0X", 0) == 0;
    const std::string digits = hex ? trimmed.substr(2) : trimmed;
    if (digits.empty()) return std::nullopt;
    unsigned long long id = 0;
    for (const char c : digits) {
        int value;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        } else {
            return std::nullopt;  // no sign, blank or suffix inside the number
        }
        id = id * (hex ? 16 : 10) + static_cast<unsigned>(value);
        if (id > 0xffffffffULL) return std::nullopt;
    }
    if (id == 0 || id > 0xffffffffULL) return std::nullopt;
    return static_cast<std::uint32_t>(id);
}

namespace {

// Whether something accepts a connection on the Unix socket at path (abstract: a leading NUL).
bool SocketAnswers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    const size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                                    (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return answers;
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

bool XDisplayAnswers(const std::string& display) {
    const std::string name = Trimmed(display);
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = name.substr(0, colon);
    std::string number = name.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    // A socket's own path, as some systems write DISPLAY.
    if (!host.empty() && host[0] == '/') return SocketAnswers(host + ":" + number, false) || SocketAnswers(host, false);
    if (!host.empty() && host != "unix") return true;
    const std::string path = "/tmp/.X11-unix/X" + number;
    return SocketAnswers(path, true) || SocketAnswers(path, false);
}

bool WaylandDisplayAnswers(const std::string& display, const std::string& runtimeDir) {
    const std::string name = Trimmed(display);
    if (name.empty()) return false;
    if (name[0] == '/') return SocketAnswers(name, false);
    if (runtimeDir.empty()) return false;
    return SocketAnswers(runtimeDir + "/" + name, false);
}

RunFacts RunFactsOfThisProcess() {
    RunFacts facts;
    if (const char* host = std::getenv("XSCREENSAVER_WINDOW")) facts.hostWindow = host;
    facts.xDisplay = EnvironmentValue("DISPLAY");
    facts.xAnswers = XDisplayAnswers(facts.xDisplay);
    facts.waylandDisplay = EnvironmentValue("WAYLAND_DISPLAY");
    facts.waylandAnswers = WaylandDisplayAnswers(facts.waylandDisplay, EnvironmentValue("XDG_RUNTIME_DIR"));
    facts.qpaPlatform = EnvironmentValue("QT_QPA_PLATFORM");
    return facts;
}

}  // namespace cl::launch
