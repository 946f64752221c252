// cl_bench_prompt: the password prompt program started ahead of time, as the locker starts it,
// then timed from its "show" to the dialog's pixels on the screen (the part of a key's way to
// the dialog that the prompt owns). Needs an X server; no window manager.
//
//   cl_bench_prompt PROMPT_PROGRAM [RUNS]
//
// Each run makes a black stage window, starts the program with its pipes, gives it "verifier -"
// and waits for "ready"; then writes "show" and reads the stage's centre pixel until the dialog
// covers it. One run before the counted ones warms the page cache.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROMPT_PROGRAM [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::printf("error|no X display\n");
        return 1;
    }
    RunOnce(display, argv[1]);
    std::vector<double> ready, show;
    for (int i = 0; i < runs; ++i) {
        const Timing t = RunOnce(display, argv[1]);
        if (t.readyMs >= 0) ready.push_back(t.readyMs);
        if (t.showMs >= 0) show.push_back(t.showMs);
        std::fprintf(stderr, "prompt run %d: ready %.1f ms, show to dialog %.1f ms\n", i, t.readyMs, t.showMs);
    }
    XCloseDisplay(display);
    using namespace cl::bench;
    const double showMedian = show.size() == static_cast<size_t>(runs) ? Median(show) : -1;
    Row("prompt program started ahead: start to ready", ready.empty() ? "-" : Format(Median(ready)) + " ms");
    Row("key to dialog (prompt alone: show to the dialog on the screen)",
        showMedian < 0 ? "-" : Format(showMedian) + " ms", {}, {}, "<= 60 ms",
        showMedian < 0 ? "MISSED" : Verdict(showMedian <= 60));
    return 0;
}
