// cinelume-lock: the screen lock of every saver run on X11, protected or not.
//
//   cinelume-lock --module-dir DIR --hold-fd N [--motion-ends|--no-motion-ends] [-- CHILD_ARGV...]
//   cinelume-lock [--motion-ends|--no-motion-ends] [--hold-fd N] -- CHILD_ARGV...
//
// The order of its start: the cover and both grabs first, then the settings (protect flag,
// stored password value, display mode, group name) read once from DIR's cl.ini and win.ini,
// then the children. Without DIR the lock is protected and asks CHILD_ARGV's prompt without
// a verifier (the test form). CHILD_ARGV, when given, runs every role (told which by
// CINELUME_ROLE; its prompt is started on input, not ahead); else the children are
// cinelume-saver (in a tree without it yet, "cinelume") and cinelume-prompt beside this
// program, and the next prompt waits ahead of time, unseen until input asks for it.
//
// What ends the run: with --motion-ends (the default, window mode) any key, any button, and
// a pointer moved away from where it was at the start or when the last prompt ended; with
// --no-motion-ends (full-screen mode) a button, Escape or space only. Without a password that
// input ends the run at once; with one it asks for the password.
//
// Process tree and who holds what:
//   cinelume-lock      the X keyboard and pointer grabs (on the root window) and the black
//   |                  override-redirect cover with the "stage" window inside it on the primary
//   |                  monitor, from before any child starts until the end; the starter's lock
//   |                  descriptor (--hold-fd); the verifier it read; typed keys on their way,
//   |                  so it is not dumpable and writes no core file. Xlib, RandR and libc only.
//   +-- video          draws into the stage and never gets input. Restarted when it dies (at
//   |                  most 3 times a minute, then the screen stays black); whatever it does,
//   |                  it cannot end the lock.
//   +-- prompt         at most one, started ahead (or by input): gets the verifier at once,
//                      "show" when input asks for the password, then every key, button and
//                      motion event; maps its dialogs in the stage and checks the password.
//                      The locker is its tracer from before its exec, and it runs from a
//                      sealed copy of its program made at the start (children.h, SealedCopy).
//   After the end the children are ended; when the video had held a stop message, the locker
//   becomes the message child, so that the process the idle launcher watches ends once the
//   message has been read. Each child gets only its standard three and its own pipe ends.
//
// The lines and the environment are locker/protocol.h's. The one way out of a protected lock:
// the prompt said "result 1" and then exited with status 0. A crash, a kill, a hang, another
// status or a garbled line keeps the screen covered and grabbed, and the next input asks
// again; after "result 3" input is dropped for 2 seconds. SIGTERM or SIGINT from the session
// ends the children and the lock with status 0. A lost X connection ends it with status 1:
// nothing can be covered any more. Killing the locker itself is the one way around the
// password that X11 leaves open.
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
#include <string>
#include <vector>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "locker/children.h"
#include "locker/lock_rules.h"
#include "locker/lock_settings.h"
#include "locker/protocol.h"
#include "locker/x_input.h"
#include "locker/x_cover.h"

namespace {

using namespace cl::lock;
namespace protocol = cl::protocol;

constexpr char kUsage[] =
    "usage: cinelume-lock --module-dir DIR --hold-fd N [--motion-ends|--no-motion-ends] [-- CHILD_ARGV...]\n"
    "       cinelume-lock [--motion-ends|--no-motion-ends] [--hold-fd N] -- CHILD_ARGV...\n";

// A program to start, with its arguments.
struct Program {
    std::vector<std::string> args;
    void Set(std::vector<std::string> words) { args = std::move(words); }
    // Into args, null-terminated, for exec.
    std::vector<char*> Argv() {
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        return argv;
    }
};

struct Arguments {
    std::optional<bool> motionEnds;  // given on the command line; else from the settings
    int holdFd = -1;
    std::string moduleDir;  // none: a protected lock whose children are CHILD_ARGV
    char** child = nullptr;  // CHILD_ARGV: every role runs it, told which by CINELUME_ROLE
};

std::optional<Arguments> ReadArguments(int argc, char** argv) {
    Arguments arguments;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--motion-ends") == 0) {
            arguments.motionEnds = true;
        } else if (std::strcmp(argv[i], "--no-motion-ends") == 0) {
            arguments.motionEnds = false;
        } else if (std::strcmp(argv[i], protocol::kHoldFdOption) == 0 && i + 1 < argc) {
            const auto fd = protocol::ParseDescriptor(argv[++i]);
            // Only an open descriptor beside the standard three.
            if (!fd || *fd < 3 || fcntl(*fd, F_GETFD) < 0) return std::nullopt;
            arguments.holdFd = *fd;
        } else if (std::strcmp(argv[i], protocol::kModuleDirOption) == 0 && i + 1 < argc && *argv[i + 1] != '\0') {
            arguments.moduleDir = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    if (i < argc) {
        if (i + 1 >= argc) return std::nullopt;  // "--" and nothing after it
        arguments.child = argv + i + 1;
    } else if (arguments.moduleDir.empty() || arguments.holdFd < 0) {
        return std::nullopt;
    }
    return arguments;
}

// What the lock does, from the arguments and the settings read once at its start.
struct Settings {
    bool protect = true;
    bool motionEnds = true;
    std::optional<std::string> verifier;  // given to every prompt; none without a module directory
    int promptFd = -1;                    // the prompt's program, copied at the start (SealedCopy)
    bool promptAhead = false;             // the prompt program waits for "show": start it early
    std::string group;
    Program video;
    Program prompt;
    Program message;
};

std::string ProgramDirectory() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string dir(path, static_cast<size_t>(n));
    const size_t slash = dir.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : dir.substr(0, slash);
}

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// The children's programs beside this one: the prompt and the message are cinelume-prompt's;
// the video is cinelume-saver's, or in a tree that has no cinelume-saver yet the program
// "cinelume" told its role by CINELUME_ROLE.
void FindPrograms(Settings& settings, const Arguments& arguments) {
    if (arguments.child != nullptr) {
        std::vector<std::string> child;
        for (char** arg = arguments.child; *arg != nullptr; ++arg) child.emplace_back(*arg);
        for (Program* program : {&settings.video, &settings.prompt, &settings.message}) program->Set(child);
        return;
    }
    const std::string dir = ProgramDirectory() + "/";
    const std::string saver = dir + protocol::kSaverProgram;
    const std::string prompt = dir + protocol::kPromptProgram;
    if (Executable(saver))
        settings.video.Set({saver, protocol::kPlanOption, protocol::kRoleVideo, protocol::kModuleDirOption,
                            arguments.moduleDir});
    else
        settings.video.Set({dir + "cinelume"});
    settings.prompt.Set({prompt, protocol::kRolePrompt});
    settings.message.Set({prompt, protocol::kRoleMessage});
    settings.promptAhead = true;  // cinelume-prompt maps nothing before "show"
}

Settings SettingsOf(const Arguments& arguments) {
    Settings settings;
    if (!arguments.moduleDir.empty()) {
        const LockSettings read = ReadLockSettings(arguments.moduleDir);
        settings.protect = read.protect;
        settings.motionEnds = read.motionEnds;
        settings.verifier = read.storedPassword;
        settings.group = read.group;
    }
    if (arguments.motionEnds) settings.motionEnds = *arguments.motionEnds;
    FindPrograms(settings, arguments);
    // Each prompt runs from this copy: what happens to the file during the lock changes
    // nothing, and no prompt is ever dumpable (see SealedCopy).
    if (settings.protect) settings.promptFd = SealedCopy(settings.prompt.args.front().c_str());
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
    Lock(Display* d, Cover& c, Settings& s) : display(d), cover(c), settings(s) {
        if (settings.protect && settings.promptAhead) aheadStart = 0;
    }

    Display* display;
    Cover& cover;
    Settings& settings;
    InputReader input{display};
    LockRules rules{settings.motionEnds, cover.Pointer()};
    Child video;
    Child prompt;
    std::optional<Millis> videoStart = 0;  // when the video child starts (again); none: stays black
    std::optional<Millis> aheadStart;      // when the next prompt starts ahead of time
    bool promptShown = false;  // "show" went to the running prompt: it is the one asking
    bool promptKilled = false;
    std::optional<Outcome> outcome;

    Outcome Run();
    void OnEvent(XEvent& event);
    bool StartPrompt();
    void ShowPrompt();
    void Forward(const InputEvent& event);
    void Send(const std::string& line);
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
        // The cover was destroyed and made anew: the children's windows went with it.
        SignalChild(video, SIGKILL);
        SignalChild(prompt, SIGKILL);
        return;
    }
    InputEvent in;
    if (!input.Read(event, in)) return;
    if (prompt.Running() && promptShown) {
        Forward(in);
    } else if (rules.StartsPrompt(in, Now())) {
        // The event that asks for the password is not passed on; without a password it ends
        // the run at once.
        if (!settings.protect)
            outcome = Outcome::Unlocked;
        else if (prompt.Running() || StartPrompt())
            ShowPrompt();
    }
    explicit_bzero(&in, sizeof in);
}

bool Lock::StartPrompt() {
    const std::vector<char*> argv = settings.prompt.Argv();
    ChildStart start{argv.data(), protocol::kRolePrompt, cover.Stage(), true, settings.promptFd, true};
    if (!StartChild(prompt, start)) return false;
    promptShown = false;
    promptKilled = false;
    // The verifier read at the lock's start, whatever the files say by now.
    if (settings.verifier) Send(protocol::FormatVerifier(*settings.verifier));
    return true;
}

void Lock::ShowPrompt() {
    Send(protocol::FormatShow());
    promptShown = true;
    rules.PromptStarted(Now());
    cover.ShowPointer(true);
}

void Lock::Forward(const InputEvent& event) {
    char line[256];
    const size_t length = FormatInputLine(event, cover.StageOrigin(), line, sizeof line);
    // A full pipe (a prompt that stopped reading) drops the event; the locker never waits.
    if (write(prompt.input, line, length) == static_cast<ssize_t>(length)) rules.InputForwarded(Now());
    explicit_bzero(line, sizeof line);
}

void Lock::Send(const std::string& line) {
    if (write(prompt.input, line.data(), line.size()) == static_cast<ssize_t>(line.size())) rules.InputForwarded(Now());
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
    while ((pid = waitpid(-1, &status, WNOHANG | __WALL)) > 0) {
        if (WIFSTOPPED(status)) {
            ContinueTracee(pid, status, prompt);  // the traced prompt or one of its threads
            continue;
        }
        if (pid == video.pid) {
            ReadReports(video, [&](std::string_view line) { rules.VideoReported(line); });
            ForgetChild(video);
            videoStart = rules.VideoEnded(Now());
        } else if (pid == prompt.pid && !promptShown) {
            // A prompt started ahead ended unasked: whatever it said counts for nothing.
            ForgetChild(prompt);
            if (settings.promptAhead) aheadStart = rules.UnshownPromptEnded(Now());
        } else if (pid == prompt.pid) {
            ReadReports(prompt, [&](std::string_view line) { rules.PromptReported(line, Now()); });
            ForgetChild(prompt);
            promptShown = false;
            cover.SetPromptWindow(0);
            cover.ShowPointer(false);
            const bool zero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (rules.PromptEnded(zero, cover.Pointer()) && !outcome) outcome = Outcome::Unlocked;
            if (settings.promptAhead && !aheadStart) aheadStart = Now();  // the next one waits ahead
        }
    }
}

void Lock::RunTimers() {
    const Millis now = Now();
    if (videoStart && now >= *videoStart && !video.Running()) {
        videoStart.reset();
        const std::vector<char*> argv = settings.video.Argv();
        if (!StartChild(video, ChildStart{argv.data(), protocol::kRoleVideo, cover.Stage()}))
            videoStart = rules.VideoEnded(now);
    }
    if (aheadStart && now >= *aheadStart && !prompt.Running() && !outcome) {
        aheadStart.reset();
        if (!StartPrompt()) aheadStart = rules.UnshownPromptEnded(now);
    }
    if (prompt.Running() && promptShown && !promptKilled && now >= rules.WatchdogDeadline()) {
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
    if (aheadStart && !prompt.Running()) consider(*aheadStart);
    if (prompt.Running() && promptShown && !promptKilled) consider(rules.WatchdogDeadline());
    return static_cast<int>(std::min<Millis>(next, 60000));
}

}  // namespace

int main(int argc, char** argv) {
    // Settings. Typed keys pass through this process: no core file, no ptrace by the user's
    // other processes.
    prctl(PR_SET_DUMPABLE, 0);
    const rlimit noCore{};
    setrlimit(RLIMIT_CORE, &noCore);
    const std::optional<Arguments> arguments = ReadArguments(argc, argv);
    if (!arguments) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (arguments->holdFd >= 0) fcntl(arguments->holdFd, F_SETFD, FD_CLOEXEC);
    if (!WatchSignals()) {
        std::fputs("cinelume: cannot watch signals\n", stderr);
        return 1;
    }

    // The cover and both grabs, before anything else runs.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cinelume: cannot open the display: no X server answers at DISPLAY=%s\n", XDisplayName(nullptr));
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

    // The settings, read once: what a child writes into the files later changes nothing here.
    Settings settings = SettingsOf(*arguments);

    // The children and the event loop: the video starts at once, the prompt on input.
    Lock lock(display, cover, settings);
    const Outcome outcome = lock.Run();

    // The one way out: the password was verified, or the session ended the lock.
    Child* const children[] = {&lock.video, &lock.prompt};
    EndChildren(children, 2);
    cover.Release();
    XCloseDisplay(display);
    std::optional<protocol::StopMessage> held = lock.rules.Held();
    if (outcome == Outcome::Unlocked && held) {
        // The message names the group this lock read; the child named only the number and clip.
        held->group = settings.group;
        setenv(protocol::kRoleVariable, protocol::kRoleMessage, 1);
        setenv(protocol::kMessageVariable, protocol::FormatMessage(*held).c_str(), 1);
        for (const char* name : {protocol::kWindowVariable, protocol::kReportFdVariable, protocol::kInputFdVariable})
            unsetenv(name);
        std::signal(SIGPIPE, SIG_DFL);
        CloseDescriptorsBut({});
        const std::vector<char*> message = settings.message.Argv();
        execvp(message[0], message.data());
        std::fprintf(stderr, "cinelume: cannot show the stop message: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
