// cinelume-lock: the screen lock of a protected saver run.
//
//   cinelume-lock [--motion-ends|--no-motion-ends] [--hold-fd N] -- CHILD_ARGV...
//
// What asks for the password: with --motion-ends (the default, window mode) any key, any
// button, and a pointer moved away from where it was at the start or when the last prompt
// ended; with --no-motion-ends (full-screen mode) a button, Escape or space only.
//
// Process tree and who holds what:
//   cinelume-lock      the X keyboard and pointer grabs (on the root window) and the black
//   |                  override-redirect cover with the "stage" window inside it on the primary
//   |                  monitor, from before any child starts until a verified password; the
//   |                  starter's lock descriptor (--hold-fd); typed keys on their way, so it is
//   |                  not dumpable and writes no core file. Links Xlib, RandR, libXext (SHAPE) and
//   |                  libc only.
//   +-- video          CHILD_ARGV with CINELUME_ROLE=video: draws into the stage and never gets
//   |                  input. Restarted when it dies (at most 3 times a minute, then the screen
//   |                  stays black), and at once into a stage made anew; whatever it does, it
//   |                  cannot end the lock.
//   +-- prompt         CHILD_ARGV with CINELUME_ROLE=prompt, at most one, started by input:
//                      asks for the password and checks it, maps its window in the stage and
//                      gets every key, button and motion event through the locker.
//   After the password the video child is ended; when it had held a stop message, the locker
//   becomes CHILD_ARGV with CINELUME_ROLE=message, so that the process the idle launcher
//   watches ends once the message has been read.
//
// A child's environment: CINELUME_ROLE, CINELUME_WINDOW=0x<stage id>, CINELUME_REPORT_FD (the
// write end of its report pipe); the prompt's also CINELUME_INPUT_FD; the message's
// CINELUME_MESSAGE. Each child runs in a process group of its own and gets SIGTERM when the
// locker dies. The messages, one line each, at most 4096 bytes, anything else ignored:
//   video  -> locker  held PAYLOAD       a stop message for after the password
//   prompt -> locker  window 0x<id>      its top-level window, a child of the stage
//                     result 1|2|3       correct | cancelled or timed out | wrong
//   locker -> prompt  key press|release KEYCODE STATE KEYSYM UTF8-HEX ("-" when no text)
//                     button press|release N X Y, motion X Y (stage coordinates)
//
// The one way out: the prompt said "result 1" and then exited with status 0. A crash, a kill,
// a hang, another status or a garbled line keeps the screen covered and grabbed, and the next
// input asks again; after "result 3" input is dropped for 2 seconds. SIGTERM or SIGINT from
// the session ends the children and the lock with status 0. A lost X connection ends it with
// status 1: nothing can be covered any more. Killing the locker itself is the one way around
// the password that X11 leaves open.
#include <X11/Xlib.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "locker/children.h"
#include "locker/lock_rules.h"
#include "locker/x_input.h"
#include "locker/x_cover.h"

namespace {

using namespace cl::lock;

constexpr char kUsage[] = "usage: cinelume-lock [--motion-ends|--no-motion-ends] [--hold-fd N] -- CHILD_ARGV...\n";

struct Settings {
    bool motionEnds = true;
    int holdFd = -1;
    char** child = nullptr;
};

std::optional<Settings> ReadSettings(int argc, char** argv) {
    Settings settings;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--motion-ends") == 0) {
            settings.motionEnds = true;
        } else if (std::strcmp(argv[i], "--no-motion-ends") == 0) {
            settings.motionEnds = false;
        } else if (std::strcmp(argv[i], "--hold-fd") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long fd = std::strtol(argv[++i], &end, 10);
            // Only an open descriptor beside the standard three.
            if (*argv[i] == '\0' || *end != '\0' || fd < 3 || fd > 65535 || fcntl(fd, F_GETFD) < 0)
                return std::nullopt;
            settings.holdFd = static_cast<int>(fd);
        } else {
            return std::nullopt;
        }
    }
    if (i + 1 >= argc) return std::nullopt;  // no "--", or nothing after it
    settings.child = argv + i + 1;
    return settings;
}

Millis Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<Millis>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool WatchSignals() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action{};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGCHLD}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a prompt that closed its input must not end the lock
    return true;
}

// A window of a child that is already gone is no reason to stop.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

int LostDisplay(Display*) {
    std::fputs("cinelume: the connection to the X server was lost\n", stderr);
    _exit(1);
}

enum class Outcome { Unlocked, Ended };

// The event loop's state: the children and what the rules make of their lines and ends.
struct Lock {
    Lock(Display* d, Cover& c, const Settings& s) : display(d), cover(c), settings(s) {}

    Display* display;
    Cover& cover;
    const Settings& settings;
    InputReader input{display};
    LockRules rules{settings.motionEnds, cover.Pointer()};
    Child video;
    Child prompt;
    std::optional<Millis> videoStart = 0;  // when the video child starts (again); none: stays black
    bool videoKilled = false;              // by the locker, for a new stage
    bool promptKilled = false;
    std::optional<Outcome> outcome;

    Outcome Run();
    void OnEvent(XEvent& event);
    void StartPrompt();
    void Forward(const InputEvent& event);
    void ReadSignals();
    void Reap();
    void RunTimers();
    int PollTimeout() const;
};

Outcome Lock::Run() {
    for (;;) {
        RunTimers();
        while (!outcome && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            OnEvent(event);
            explicit_bzero(&event, sizeof event);  // a key event tells which key was typed
        }
        if (outcome) return *outcome;
        XFlush(display);
        pollfd fds[] = {{ConnectionNumber(display), POLLIN, 0}, {signalPipe[0], POLLIN, 0},
                        {video.report, POLLIN, 0}, {prompt.report, POLLIN, 0}};
        poll(fds, 4, PollTimeout());  // on an error (a signal) every revents stays 0: round again
        if (fds[2].revents) ReadReports(video, [&](std::string_view line) { rules.VideoReported(line); });
        if (fds[3].revents)
            ReadReports(prompt, [&](std::string_view line) {
                if (auto window = rules.PromptReported(line, Now())) cover.SetPromptWindow(*window);
            });
        if (fds[1].revents) ReadSignals();
        if (outcome) return *outcome;
    }
}

void Lock::OnEvent(XEvent& event) {
    if (event.xany.send_event) return;  // only the server's own events count, never another client's
    if (cover.Handle(event)) {
        // The stage was made anew: the children's windows went with the old one.
        videoKilled = video.Running();
        SignalChild(video, SIGKILL);
        SignalChild(prompt, SIGKILL);
        return;
    }
    InputEvent in;
    if (!input.Read(event, in)) return;
    if (prompt.Running())
        Forward(in);
    else if (rules.StartsPrompt(in, Now()))
        StartPrompt();  // the event that asks for the password is not passed on
    explicit_bzero(&in, sizeof in);
}

void Lock::StartPrompt() {
    if (!StartChild(prompt, settings.child, "prompt", cover.Stage(), true)) return;
    rules.PromptStarted(Now());
    promptKilled = false;
    cover.ShowPointer(true);
}

void Lock::Forward(const InputEvent& event) {
    char line[256];
    const size_t length = FormatInputLine(event, cover.StageOrigin(), line, sizeof line);
    // A full pipe (a prompt that stopped reading) drops the event; the locker never waits.
    if (write(prompt.input, line, length) == static_cast<ssize_t>(length)) rules.InputForwarded(Now());
    explicit_bzero(line, sizeof line);
}

void Lock::ReadSignals() {
    char signals[64];
    long count = 0;
    while ((count = ReadSome(signalPipe[0], signals, sizeof signals)) > 0)
        for (long i = 0; i < count; ++i) {
            if (signals[i] == SIGCHLD)
                Reap();
            else
                outcome = Outcome::Ended;
        }
}

void Lock::Reap() {
    int status = 0;
    pid_t pid = 0;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        if (pid == video.pid) {
            ReadReports(video, [&](std::string_view line) { rules.VideoReported(line); });
            ForgetChild(video);
            videoStart = rules.VideoEnded(Now());
            if (videoStart && videoKilled) videoStart = Now();  // into the new stage at once
            videoKilled = false;
        } else if (pid == prompt.pid) {
            ReadReports(prompt, [&](std::string_view line) { rules.PromptReported(line, Now()); });
            ForgetChild(prompt);
            cover.SetPromptWindow(0);
            cover.ShowPointer(false);
            const bool zero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (rules.PromptEnded(zero, cover.Pointer()) && !outcome) outcome = Outcome::Unlocked;
        }
    }
}

void Lock::RunTimers() {
    const Millis now = Now();
    if (videoStart && now >= *videoStart && !video.Running()) {
        videoStart.reset();
        if (!StartChild(video, settings.child, "video", cover.Stage(), false)) videoStart = rules.VideoEnded(now);
    }
    if (prompt.Running() && !promptKilled && now >= rules.WatchdogDeadline()) {
        SignalChild(prompt, SIGKILL);  // a hung prompt; its own timers would have ended it long ago
        promptKilled = true;
    }
}

int Lock::PollTimeout() const {
    Millis next = -1;
    const auto consider = [&](Millis at) {
        const Millis wait = at > Now() ? at - Now() : 0;
        next = next < 0 ? wait : std::min(next, wait);
    };
    if (videoStart) consider(*videoStart);
    if (prompt.Running() && !promptKilled) consider(rules.WatchdogDeadline());
    return static_cast<int>(std::min<Millis>(next, 60000));
}

}  // namespace

int main(int argc, char** argv) {
    // Settings. Typed keys pass through this process: no core file, no ptrace by the user's
    // other processes.
    prctl(PR_SET_DUMPABLE, 0);
    const rlimit noCore{};
    setrlimit(RLIMIT_CORE, &noCore);
    const std::optional<Settings> settings = ReadSettings(argc, argv);
    if (!settings) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (settings->holdFd >= 0) fcntl(settings->holdFd, F_SETFD, FD_CLOEXEC);
    if (!WatchSignals()) {
        std::fputs("cinelume: cannot watch signals\n", stderr);
        return 1;
    }

    // The cover and both grabs, before anything else runs.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("cinelume: cannot open the X display\n", stderr);
        return 1;
    }
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);  // no child speaks as the locker
    XSetErrorHandler(IgnoreXError);
    XSetIOErrorHandler(LostDisplay);
    Cover cover(display);
    cover.Show();
    if (const Cover::Grab grab = cover.GrabInput(); grab != Cover::Grab::Held) {
        std::fprintf(stderr, "cinelume: cannot lock the screen: another program holds the %s\n",
                     grab == Cover::Grab::KeyboardBusy ? "keyboard" : "pointer");
        cover.Release();
        return 1;
    }

    // The children and the event loop: the video starts at once, the prompt on input.
    Lock lock(display, cover, *settings);
    const Outcome outcome = lock.Run();

    // The one way out: the password was verified, or the session ended the lock.
    Child* const children[] = {&lock.video, &lock.prompt};
    EndChildren(children, 2);
    cover.Release();
    XCloseDisplay(display);
    const std::optional<std::string>& held = lock.rules.HeldPayload();
    if (outcome == Outcome::Unlocked && held) {
        setenv("CINELUME_ROLE", "message", 1);
        setenv("CINELUME_MESSAGE", held->c_str(), 1);
        for (const char* name : {"CINELUME_WINDOW", "CINELUME_REPORT_FD", "CINELUME_INPUT_FD"}) unsetenv(name);
        std::signal(SIGPIPE, SIG_DFL);
        execvp(settings->child[0], settings->child);
        std::fprintf(stderr, "cinelume: cannot show the stop message: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
