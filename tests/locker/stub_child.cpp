// A stand-in for the saver's roles under cinelume-lock, plain Xlib, told by its environment
// what to do:
//   CINELUME_ROLE=video    fills the stage with CL_STUB_COLOR (hex RRGGBB, default 0000ff)
//   CINELUME_ROLE=prompt   a white 300 x 60 window at 20,20 in the stage; collects the typed
//                          text; Return: "result 1" and status 0 when it is CL_STUB_PASSWORD
//                          (default "secret"), else "result 3" and status 1; Escape:
//                          "result 2" and status 0
//   CINELUME_ROLE=message  writes CINELUME_MESSAGE to the file CL_STUB_MESSAGE_FILE
// CL_STUB_VIDEO and CL_STUB_PROMPT list behaviours, comma-separated, the n-th for the role's
// n-th start (later starts behave normally):
//   video:  play | crash (SIGSEGV once shown) | exit (status 0 once shown) | hang (ignores
//           SIGTERM) | held:TEXT (reports "held TEXT", then exits 0)
//   prompt: ask | crash (SIGSEGV at the first key) | lie ("result 1", then status 1, at
//           Return) | garbage (malformed lines, then status 0, at Return) | silent (status 0
//           at Return, no result) | hang (ignores SIGTERM, reads nothing)
// CL_STUB_LOG gets a line "ROLE EVENT PID MONOTONIC_MS [DETAIL]" for every start ("start",
// with the descriptors it inherited beyond 0-2 and its pipes), key ("key KEYSYM"), button
// ("button N X Y"), result and message.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string Env(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

long long MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Log(const std::string& role, const std::string& event, const std::string& detail = {}) {
    const std::string path = Env("CL_STUB_LOG");
    if (path.empty()) return;
    char line[8192];
    const int n = std::snprintf(line, sizeof line, "%s %s %d %lld%s%s\n", role.c_str(), event.c_str(),
                                static_cast<int>(getpid()), MonotonicMs(), detail.empty() ? "" : " ",
                                detail.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] ssize_t written = write(fd, line, static_cast<size_t>(n));
    close(fd);
}

// The behaviour for this start: the n-th entry of the list, n counted from the log.
std::string Behaviour(const std::string& role, const char* variable) {
    int started = 0;
    if (FILE* log = std::fopen(Env("CL_STUB_LOG").c_str(), "r")) {
        char line[8192];
        const std::string prefix = role + " start ";
        while (std::fgets(line, sizeof line, log))
            if (std::strncmp(line, prefix.c_str(), prefix.size()) == 0) ++started;
        std::fclose(log);
    }
    std::string list = Env(variable) + ",";
    for (int i = 0; i < started; ++i) {
        const size_t comma = list.find(',');
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
    }
    return list.substr(0, list.find(','));
}

// Descriptors this process got from the locker beyond the standard three and its pipes.
std::string InheritedFds(int report, int input) {
    std::string fds;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd <= 2 || fd == report || fd == input || fd == dirfd(dir)) continue;
        fds += (fds.empty() ? "" : ",") + std::string(entry->d_name);
    }
    if (dir) closedir(dir);
    return "fds=" + (fds.empty() ? std::string("none") : fds);
}

void Report(int fd, const std::string& line) { [[maybe_unused]] ssize_t n = write(fd, line.data(), line.size()); }

[[noreturn]] void Hang() {
    std::signal(SIGTERM, SIG_IGN);
    for (;;) pause();
}

Window ShowWindow(Display* display, Window stage, int x, int y, unsigned width, unsigned height,
                  unsigned long colour) {
    const Window window = XCreateSimpleWindow(display, stage, x, y, width, height, 0, colour, colour);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

int Video(Display* display, Window stage, int report, const std::string& behaviour, const std::string& fds) {
    XWindowAttributes stageAttributes{};
    XGetWindowAttributes(display, stage, &stageAttributes);
    const unsigned long colour = std::strtoul(Env("CL_STUB_COLOR", "0000ff").c_str(), nullptr, 16);
    const Window window =
        ShowWindow(display, stage, 0, 0, stageAttributes.width, stageAttributes.height, colour);
    Log("video", "start", behaviour + " " + fds);
    if (behaviour == "crash") raise(SIGSEGV);
    if (behaviour == "exit") return 0;
    if (behaviour == "hang") Hang();
    if (behaviour.rfind("held:", 0) == 0) {
        Report(report, "held " + behaviour.substr(5) + "\n");
        return 0;
    }
    XSelectInput(display, stage, StructureNotifyMask);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == stage)
            XResizeWindow(display, window, event.xconfigure.width, event.xconfigure.height);
    }
}

std::string FromHex(const char* hex) {
    std::string text;
    for (; hex[0] && hex[1] && hex[0] != '-'; hex += 2) {
        const char pair[3] = {hex[0], hex[1], 0};
        text += static_cast<char>(std::strtoul(pair, nullptr, 16));
    }
    return text;
}

int Prompt(Display* display, Window stage, int report, int input, const std::string& behaviour,
           const std::string& fds) {
    const Window window = ShowWindow(display, stage, 20, 20, 300, 60, 0xffffff);
    Report(report, "window 0x" + [&] {
        char id[32];
        std::snprintf(id, sizeof id, "%lx", window);
        return std::string(id);
    }() + "\n");
    Log("prompt", "start", behaviour + " " + fds);
    if (behaviour == "hang") Hang();
    FILE* lines = fdopen(input, "r");
    std::string typed;
    const std::string password = Env("CL_STUB_PASSWORD", "secret");
    char line[512];
    while (std::fgets(line, sizeof line, lines)) {
        unsigned code = 0, state = 0, button = 0;
        unsigned long keysym = 0;
        int x = 0, y = 0;
        char hex[200] = {};
        if (std::sscanf(line, "button press %u %d %d", &button, &x, &y) == 3)
            Log("prompt", "button", std::to_string(button) + " " + std::to_string(x) + " " + std::to_string(y));
        if (std::sscanf(line, "key press %u %u %lu %199s", &code, &state, &keysym, hex) != 4) continue;
        Log("prompt", "key", std::to_string(keysym));
        if (behaviour == "crash") raise(SIGSEGV);
        if (keysym == XK_Escape) {
            Report(report, "result 2\n");
            Log("prompt", "result", "2");
            return 0;
        }
        if (keysym != XK_Return && keysym != XK_KP_Enter) {
            typed += FromHex(hex);
            continue;
        }
        if (behaviour == "lie") {
            Report(report, "result 1\n");
            return 1;
        }
        if (behaviour == "garbage") {
            Report(report, std::string(5000, 'x') + "\nresult 1 \nresult  1\nresult 01x\nresulT 1\nresult 1");
            return 0;
        }
        if (behaviour == "silent") return 0;
        const bool right = typed == password;
        Report(report, right ? "result 1\n" : "result 3\n");
        Log("prompt", "result", right ? "1" : "3");
        return right ? 0 : 1;
    }
    return 3;
}

int Message(const std::string& fds) {
    if (FILE* file = std::fopen(Env("CL_STUB_MESSAGE_FILE").c_str(), "w")) {
        std::fputs(Env("CINELUME_MESSAGE").c_str(), file);
        std::fclose(file);
    }
    // The lock has let go before the message shows: the keyboard is free.
    Display* display = XOpenDisplay(nullptr);
    const bool free = display && XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                               GrabModeAsync, CurrentTime) == GrabSuccess;
    Log("message", "start", std::string(free ? "keyboard-free " : "keyboard-held ") + fds);
    return 0;
}

}  // namespace

int main() {
    const std::string role = Env("CINELUME_ROLE");
    const int report = std::atoi(Env("CINELUME_REPORT_FD", "-1").c_str());
    const int input = std::atoi(Env("CINELUME_INPUT_FD", "-1").c_str());
    const std::string fds = InheritedFds(report, input);
    if (role == "message") return Message(fds);
    const Window stage = std::strtoul(Env("CINELUME_WINDOW").c_str(), nullptr, 16);
    Display* display = XOpenDisplay(nullptr);
    if (!display || !stage || report < 0) {
        std::fprintf(stderr, "stub_child: no display, stage or report pipe for role '%s'\n", role.c_str());
        return 4;
    }
    if (role == "video") return Video(display, stage, report, Behaviour(role, "CL_STUB_VIDEO"), fds);
    if (role == "prompt" && input >= 0) return Prompt(display, stage, report, input, Behaviour(role, "CL_STUB_PROMPT"), fds);
    return 4;
}
