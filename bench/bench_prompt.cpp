// cl_bench_prompt: a key to the password dialog on the screen, through the real locker; and the
// prompt program alone, started ahead of time as the locker starts it, from its start to
// "ready" and from its "show" to the dialog's pixels (the part of the way the prompt owns).
// Needs an X server; no window manager.
//
//   cl_bench_prompt PROMPT_PROGRAM [RUNS]
//   cl_bench_prompt --locker MODULE_PROGRAM [RUNS]
//
// Each run makes a black stage window, starts the program with its pipes, gives it "verifier -"
// and waits for "ready"; then writes "show" and reads the stage's centre pixel until the dialog
// covers it. One run before the counted ones warms the page cache.
//
// With --locker: the whole way, through the real locker. MODULE_PROGRAM (cinelume in a module
// directory whose cl.ini asks for a password and whose playlist is empty, so that the stage
// stays black) runs the saver once; each run presses a key with xdotool (XTest) and times from
// its start to the dialog at the screen's centre, then presses Escape and waits for the black.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <string_view>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_util.h"
#include "locker/protocol.h"

namespace {

using cl::bench::NowMs;

constexpr int kStageWidth = 800;
constexpr int kStageHeight = 600;
constexpr double kTimeoutMs = 10000;

struct Timing {
    double readyMs = -1;  // start to "ready"
    double showMs = -1;   // "show" to the dialog on the screen
};

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads the report pipe until a line equal to wanted (with its newline) came, or the deadline.
bool WaitForLine(int fd, std::string& seen, const std::string& wanted, double deadline) {
    while (seen.find(wanted) == std::string::npos) {
        const double left = deadline - NowMs();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

bool CentreIsBlack(Display* display, Window stage) {
    XImage* image = XGetImage(display, stage, kStageWidth / 2, kStageHeight / 2, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return true;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (pixel & 0xffffff) == 0;
}

Timing RunOnce(Display* display, const char* program) {
    Timing timing;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    attributes.override_redirect = True;
    const Window stage = XCreateWindow(display, DefaultRootWindow(display), 0, 0, kStageWidth, kStageHeight, 0,
                                       CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect,
                                       &attributes);
    XMapRaised(display, stage);
    XSync(display, False);

    int input[2], report[2];
    if (pipe(input) != 0 || pipe(report) != 0) return timing;
    const double start = NowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], 10);
        dup2(report[1], 11);
        for (int fd : {input[0], input[1], report[0], report[1]}) close(fd);
        setenv(cl::protocol::kWindowVariable, cl::protocol::FormatWindowId(stage).c_str(), 1);
        setenv(cl::protocol::kInputFdVariable, "10", 1);
        setenv(cl::protocol::kReportFdVariable, "11", 1);
        execl(program, program, cl::protocol::kRolePrompt, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    close(report[1]);
    std::string seen;
    const double deadline = start + kTimeoutMs;
    if (WriteAll(input[1], cl::protocol::FormatVerifier({})) &&
        WaitForLine(report[0], seen, cl::protocol::FormatReady(), deadline)) {
        timing.readyMs = NowMs() - start;
        // The pipe and the program settle as they would while a locker waits for a key.
        usleep(200 * 1000);
        const double shown = NowMs();
        WriteAll(input[1], cl::protocol::FormatShow());
        while (CentreIsBlack(display, stage) && NowMs() < shown + kTimeoutMs) usleep(250);
        if (NowMs() < shown + kTimeoutMs) timing.showMs = NowMs() - shown;
    }
    close(input[1]);  // the prompt's dialog stays until its time-out: end it
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(report[0]);
    XDestroyWindow(display, stage);
    XSync(display, False);
    return timing;
}

// The screen's centre, as a colour.
unsigned long RootCentre(Display* display) {
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    XImage* image = XGetImage(display, DefaultRootWindow(display), width / 2, height / 2, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

bool Near(unsigned long pixel, unsigned long colour, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xff), b = static_cast<int>((colour >> shift) & 0xff);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

pid_t Run(std::vector<const char*> argv) {
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    return pid;
}

// Waits until the centre shows the colour; the time since start, or -1.
double WaitForCentre(Display* display, unsigned long colour, double start) {
    while (NowMs() < start + kTimeoutMs) {
        if (Near(RootCentre(display), colour, 16)) return NowMs() - start;
        usleep(250);
    }
    return -1;
}

int ThroughTheLocker(Display* display, const char* module, int runs) {
    constexpr unsigned long kDialog = 0xefefef;  // the dialog's background, at the centre
    const pid_t saver = Run({module, "/s"});
    std::vector<double> times;
    if (WaitForCentre(display, 0, NowMs()) >= 0) {
        for (int i = 0; i <= runs; ++i) {
            usleep(1500 * 1000);  // the next prompt is started ahead of time meanwhile
            const double start = NowMs();
            const pid_t key = Run({"xdotool", "key", "a"});
            const double shown = WaitForCentre(display, kDialog, start);
            waitpid(key, nullptr, 0);
            std::fprintf(stderr, "locker run %d: key to dialog %.1f ms\n", i, shown);
            if (i > 0 && shown >= 0) times.push_back(shown);  // the first warms the caches
            waitpid(Run({"xdotool", "key", "Escape"}), nullptr, 0);
            WaitForCentre(display, 0, NowMs());
        }
    }
    kill(saver, SIGTERM);
    waitpid(saver, nullptr, 0);
    using namespace cl::bench;
    const double median = times.size() == static_cast<size_t>(runs) ? Median(times) : -1;
    Row("key to dialog (through the locker, the prompt started ahead)", median < 0 ? "-" : Format(median) + " ms", {}, {},
        "<= 60 ms", median < 0 ? "MISSED" : Verdict(median <= 60));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROMPT_PROGRAM [RUNS]\n", argv[0]);
        return 2;
    }
    const bool locker = std::string_view(argv[1]) == "--locker";
    if (locker && argc < 3) return 2;
    const char* program = locker ? argv[2] : argv[1];
    const int runsArgument = locker ? 3 : 2;
    const int runs = argc > runsArgument ? std::atoi(argv[runsArgument]) : 7;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::printf("error|no X display\n");
        return 1;
    }
    if (locker) return ThroughTheLocker(display, program, runs);
    RunOnce(display, program);
    std::vector<double> ready, show;
    for (int i = 0; i < runs; ++i) {
        const Timing t = RunOnce(display, program);
        if (t.readyMs >= 0) ready.push_back(t.readyMs);
        if (t.showMs >= 0) show.push_back(t.showMs);
        std::fprintf(stderr, "prompt run %d: ready %.1f ms, show to dialog %.1f ms\n", i, t.readyMs, t.showMs);
    }
    XCloseDisplay(display);
    using namespace cl::bench;
    const double showMedian = show.size() == static_cast<size_t>(runs) ? Median(show) : -1;
    Row("prompt program started ahead: start to ready", ready.empty() ? "-" : Format(Median(ready)) + " ms");
    Row("prompt program alone: show to the dialog on the screen", showMedian < 0 ? "-" : Format(showMedian) + " ms");
    return 0;
}
