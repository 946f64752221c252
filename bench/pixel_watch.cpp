// cl_pixel_watch: watches one pixel of the X root window from outside a player, so that the
// player's start-up, clip changes and resource use are measured the same way for cinelume
// and for mpv.
//
//   cl_pixel_watch [options] -- COMMAND [ARGS...]
//
// The command is started by fork/exec; every time is taken from the moment just before the
// fork. The pixel is read with XShmGetImage every --interval-us (2 ms by default), which costs
// a few tens of microseconds against Xvfb.
//
// Options:
//   --at X,Y               the pixel (default: the centre of the screen)
//   --interval-us N        time between two reads of the pixel
//   --palette C1,C2,...    the clips' colours (RRGGBB), in the order of --watch
//   --marker RRGGBB        the colour of each clip's last frame
//   --tolerance N          per-channel tolerance of a colour match (default 48)
//   --first RRGGBB         print "first_ms T" when the pixel first shows this colour
//   --expect X,Y,W,H       with --first: where the first frame belongs. The whole screen is read
//                          as well, from the start until 500 ms after the first frame; a read
//                          that shows the colour anywhere but exactly on that rectangle (a
//                          grid of points inside and outside it) is a frame at a wrong size
//                          or place: "layout_wrong_reads N" counts them, "layout_wrong_ms T"
//                          is the time from the first to the last
//   --cpu S                after --first (or --settle): measure the CPU of the command and
//                          the processes it starts for S seconds, and its peak memory
//   --settle S             with --cpu and no --first: start measuring S seconds after the start
//   --xserver-pid PID      with --cpu: also the X server's CPU over the same time
//   --trace S              watch S seconds and report clip changes (needs --palette, --marker)
//   --frame-ms N           the duration of one frame (a clip ends one frame after its last
//                          frame appears); 40 by default
//   --watch FILE           report opens and closes of FILE (inotify); repeatable
//   --power-file FILE      with --cpu and --settle: the display's power level as the player
//                          sees it (the test library fake_dpms answers libXext's DPMS calls
//                          from it). After the CPU for S seconds with the display on, writes
//                          "off", waits a second and measures S seconds more; then writes "on"
//                          and times the next change of the pixel
//   --grabs                with --first: also print "keyboard_grab_ms T" and "pointer_grab_ms
//                          T" when another client takes the keyboard and the pointer grab on
//                          the root window (seen from the focus and crossing events the root
//                          gets, so the watch never grabs anything itself), and wait for both
//   --timeout S            give up after S seconds (default 20)
//   --log FILE             the command's stdout and stderr (default /dev/null)
//   --dump                 print the trace: every colour change and file event
//
// With --power-file: "cpu_off_per_s C", "xserver_cpu_off_per_s C" and "wake_ms T" besides.
// Output lines: "t0_monotonic_ms T" (the start on CLOCK_MONOTONIC, to line up a player's own
// trace), "first_ms T", "layout_wrong_reads N", "layout_wrong_ms T", "cpu_per_s C", "xserver_cpu_per_s C", "hwm_kb K",
// "change GAP POLL REST BLACK LAST" (ms; GAP is the clip's end to the next clip's first frame, POLL
// the clip's end to the first open or close of the old or the next clip's file, REST from then
// to the next clip's first frame, -1 when not seen; BLACK the time the pixel was black in
// between; LAST 1 when the clip's last frame showed, and a change straight from one clip's
// colour to the next one's is "change -1 -1 -1 0 0"), "exited T STATUS", "error TEXT".

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

std::optional<Rgb> ParseColor(const std::string& text) {
    if (text.size() != 6) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 16);
    if (*end != '\0') return std::nullopt;
    return Rgb{int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff)};
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) parts.push_back(part);
    return parts;
}

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// What the pixel shows, as the analysis sees it.
enum : int { kOther = -1, kBlack = -2, kMarker = -3 };

struct Options {
    int x = -1, y = -1;
    int intervalUs = 2000;
    std::vector<Rgb> palette;
    std::optional<Rgb> marker;
    int tolerance = 48;
    std::optional<Rgb> first;
    std::optional<std::array<int, 4>> expect;  // x, y, width, height
    double cpuSeconds = 0;
    double settleSeconds = 0;
    int xserverPid = 0;
    double traceSeconds = 0;
    double frameMs = 40;
    std::vector<std::string> watch;
    double timeoutSeconds = 20;
    std::string log = "/dev/null";
    std::string powerFile;
    bool dump = false;
    bool grabs = false;
    std::vector<char*> command;
};

[[noreturn]] void Fail(const std::string& text) {
    std::printf("error %s\n", text.c_str());
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    int i = 1;
    auto value = [&](const char* name) -> std::string {
        if (i + 1 >= argc) Fail(std::string("missing value of ") + name);
        return argv[++i];
    };
    auto color = [&](const char* name) {
        const auto parsed = ParseColor(value(name));
        if (!parsed) Fail(std::string("bad colour for ") + name);
        return *parsed;
    };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i) options.command.push_back(argv[i]);
            break;
        } else if (arg == "--at") {
            const auto parts = Split(value("--at"), ',');
            if (parts.size() != 2) Fail("--at X,Y");
            options.x = std::stoi(parts[0]);
            options.y = std::stoi(parts[1]);
        } else if (arg == "--interval-us") {
            options.intervalUs = std::stoi(value("--interval-us"));
        } else if (arg == "--palette") {
            for (const auto& part : Split(value("--palette"), ',')) {
                const auto parsed = ParseColor(part);
                if (!parsed) Fail("bad palette colour " + part);
                options.palette.push_back(*parsed);
            }
        } else if (arg == "--marker") {
            options.marker = color("--marker");
        } else if (arg == "--tolerance") {
            options.tolerance = std::stoi(value("--tolerance"));
        } else if (arg == "--grabs") {
            options.grabs = true;
        } else if (arg == "--first") {
            options.first = color("--first");
        } else if (arg == "--expect") {
            const auto parts = Split(value("--expect"), ',');
            if (parts.size() != 4) Fail("--expect X,Y,W,H");
            options.expect = {std::stoi(parts[0]), std::stoi(parts[1]), std::stoi(parts[2]), std::stoi(parts[3])};
        } else if (arg == "--cpu") {
            options.cpuSeconds = std::stod(value("--cpu"));
        } else if (arg == "--settle") {
            options.settleSeconds = std::stod(value("--settle"));
        } else if (arg == "--xserver-pid") {
            options.xserverPid = std::stoi(value("--xserver-pid"));
        } else if (arg == "--trace") {
            options.traceSeconds = std::stod(value("--trace"));
        } else if (arg == "--frame-ms") {
            options.frameMs = std::stod(value("--frame-ms"));
        } else if (arg == "--watch") {
            options.watch.push_back(value("--watch"));
        } else if (arg == "--timeout") {
            options.timeoutSeconds = std::stod(value("--timeout"));
        } else if (arg == "--power-file") {
            options.powerFile = value("--power-file");
        } else if (arg == "--log") {
            options.log = value("--log");
        } else if (arg == "--dump") {
            options.dump = true;
        } else {
            Fail("unknown option " + arg);
        }
    }
    if (options.command.empty()) Fail("no command");
    options.command.push_back(nullptr);
    return options;
}

// One pixel of the root window through shared memory.
class PixelReader {
public:
    // Reads an area of width x height from the top-left corner given to Read (one pixel by
    // default; the whole screen when width is 0).
    explicit PixelReader(int width = 1, int height = 1) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) Fail("cannot open the display");
        if (!XShmQueryExtension(display_)) Fail("the X server has no MIT-SHM");
        const int screen = DefaultScreen(display_);
        root_ = RootWindow(display_, screen);
        width_ = DisplayWidth(display_, screen);
        height_ = DisplayHeight(display_, screen);
        if (width == 0) {
            width = width_;
            height = height_;
        }
        image_ = XShmCreateImage(display_, DefaultVisual(display_, screen), DefaultDepth(display_, screen), ZPixmap,
                                 nullptr, &shm_, unsigned(width), unsigned(height));
        if (!image_) Fail("XShmCreateImage failed");
        shm_.shmid = shmget(IPC_PRIVATE, image_->bytes_per_line * image_->height, IPC_CREAT | 0600);
        if (shm_.shmid < 0) Fail("shmget failed");
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        if (!XShmAttach(display_, &shm_)) Fail("XShmAttach failed");
        XSync(display_, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);  // freed when both sides detach
        const Visual* visual = DefaultVisual(display_, screen);
        redMask_ = visual->red_mask;
        greenMask_ = visual->green_mask;
        blueMask_ = visual->blue_mask;
    }
    ~PixelReader() {
        XShmDetach(display_, &shm_);
        XDestroyImage(image_);
        shmdt(shm_.shmaddr);
        XCloseDisplay(display_);
    }
    Display* Connection() const { return display_; }
    Window Root() const { return root_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    Rgb Read(int x, int y) {
        XShmGetImage(display_, root_, image_, x, y, AllPlanes);
        return At(0, 0);
    }
    // The area from the top-left corner of the screen, in one request (drawn whole or not at all).
    void ReadArea() { XShmGetImage(display_, root_, image_, 0, 0, AllPlanes); }
    // A pixel of the area last read.
    Rgb At(int x, int y) const {
        const unsigned long pixel = XGetPixel(image_, x, y);
        return Rgb{Channel(pixel, redMask_), Channel(pixel, greenMask_), Channel(pixel, blueMask_)};
    }

private:
    static int Channel(unsigned long pixel, unsigned long mask) {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        const unsigned long max = mask >> shift;
        return int(((pixel & mask) >> shift) * 255 / max);
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    int width_ = 0, height_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    unsigned long redMask_ = 0, greenMask_ = 0, blueMask_ = 0;
};

double CpuSeconds(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> values;
    std::string field;
    while (fields >> field) values.push_back(field);
    // Fields 14 and 15 of stat (utime, stime) are the 12th and 13th after the name.
    if (values.size() < 13) return -1;
    return (std::stod(values[11]) + std::stod(values[12])) / double(sysconf(_SC_CLK_TCK));
}

// The CPU of pid and every process below it (a player's children: the locker, the video).
double TreeCpuSeconds(int pid) {
    std::map<int, int> parent;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        int ppid = 0;
        fields >> state >> ppid;
        parent[std::stoi(name)] = ppid;
    }
    double total = 0;
    for (const auto& [process, ppid] : parent) {
        int p = process;
        while (p > 1 && p != pid) {
            const auto found = parent.find(p);
            p = found == parent.end() ? 0 : found->second;
        }
        if (p == pid) {
            const double cpu = CpuSeconds(process);
            if (cpu > 0) total += cpu;
        }
    }
    return total;
}

long StatusKb(int pid, const char* key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

// A run of reads that saw the same thing.
struct Run {
    double start;
    double end;
    int what;  // a palette index or kOther / kBlack / kMarker
    Rgb rgb;
};

void WritePower(const std::string& file, const char* level) {
    std::ofstream out(file, std::ios::trunc);
    out << level << "\n";
}

// The display off and on again: the command's CPU (and the X server's) while it is off, and
// the time from "on" to the next change of the pixel.
void MeasureSleep(const Options& options, PixelReader& reader, int x, int y, pid_t child) {
    WritePower(options.powerFile, "off");
    usleep(1000000);  // two of the player's polls
    const double start = NowMs();
    const double cpu = TreeCpuSeconds(child);
    const double xCpu = options.xserverPid > 0 ? CpuSeconds(options.xserverPid) : 0;
    usleep(static_cast<useconds_t>(options.cpuSeconds * 1e6));
    const double seconds = (NowMs() - start) / 1000.0;
    std::printf("cpu_off_per_s %.4f\n", (TreeCpuSeconds(child) - cpu) / seconds);
    if (options.xserverPid > 0)
        std::printf("xserver_cpu_off_per_s %.4f\n", (CpuSeconds(options.xserverPid) - xCpu) / seconds);
    const Rgb held = reader.Read(x, y);
    const double on = NowMs();
    WritePower(options.powerFile, "on");
    while (NowMs() - on < 5000) {
        if (!Near(reader.Read(x, y), held, 8)) {
            std::printf("wake_ms %.1f\n", NowMs() - on);
            return;
        }
        usleep(static_cast<useconds_t>(options.intervalUs));
    }
    std::printf("error no new frame after the display came on\n");
}

struct FileEvent {
    double t;
    int file;
    bool open;
};

int Classify(const Options& options, const Rgb& rgb) {
    for (size_t i = 0; i < options.palette.size(); ++i)
        if (Near(rgb, options.palette[i], options.tolerance)) return int(i);
    if (options.marker && Near(rgb, *options.marker, options.tolerance)) return kMarker;
    if (rgb.r < 24 && rgb.g < 24 && rgb.b < 24) return kBlack;
    return kOther;
}

// Whether the first frame shows where it belongs: points on a grid over the screen, each known
// to lie inside the expected rectangle (a few pixels in from its edges) or outside it.
class LayoutCheck {
public:
    static constexpr double kWatchMs = 500;

    LayoutCheck(const std::array<int, 4>& rect, const Rgb& colour, int tolerance, int width, int height)
        : colour_(colour), tolerance_(tolerance) {
        const int margin = 4;
        const int left = rect[0], top = rect[1], right = rect[0] + rect[2], bottom = rect[1] + rect[3];
        // Inside: the rectangle's corners, edge middles and centre.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                inside_.push_back({left + margin + (rect[2] - 2 * margin - 1) * i / 2,
                                   top + margin + (rect[3] - 2 * margin - 1) * j / 2});
        // Outside: a grid of 32 x 20 over the screen, and just beyond each edge.
        auto outside = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= width || y >= height) return;
            if (x >= left - margin && x < right + margin && y >= top - margin && y < bottom + margin) return;
            outside_.push_back({x, y});
        };
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 20; ++j) outside((2 * i + 1) * width / 64, (2 * j + 1) * height / 40);
        for (const auto& p : inside_) {
            outside(left - margin - 1, p[1]);
            outside(right + margin, p[1]);
            outside(p[0], top - margin - 1);
            outside(p[0], bottom + margin);
        }
    }

    // One read of the screen: whether it shows the colour at all, and whether anywhere else
    // than exactly on the rectangle.
    struct Seen {
        bool shown = false;
        bool wrong = false;
    };
    Seen Look(const PixelReader& screen) const {
        int in = 0, out = 0;
        for (const auto& p : inside_) in += Near(screen.At(p[0], p[1]), colour_, tolerance_);
        for (const auto& p : outside_) out += Near(screen.At(p[0], p[1]), colour_, tolerance_);
        const bool shown = in > 0 || out > 0;
        return {shown, shown && (out > 0 || in < int(inside_.size()))};
    }

private:
    Rgb colour_;
    int tolerance_;
    std::vector<std::array<int, 2>> inside_, outside_;
};

// For each change from one clip to the next: the clip's colour gives way (L: its last frame,
// the marker, should show now), the clip ends one frame later (E), the player first touches
// the old or the next clip's file (C: the change has begun), the next clip's first frame
// appears (F). Whether the last frame showed at all is reported too.
void ReportChanges(const Options& options, const std::vector<Run>& runs, const std::vector<FileEvent>& events) {
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
        const int clip = runs[i].what;
        if (clip < 0) continue;
        if (runs[i + 1].what >= 0) {
            // Straight from one clip's colour to the next one's: the last frame never showed,
            // and when the clip ended is not known (-1: not in the medians).
            if (runs[i + 1].what != clip) std::printf("change -1 -1 -1 0.0 0\n");
            continue;
        }
        size_t j = i + 1;
        double black = 0;
        bool marker = false;
        for (; j < runs.size() && runs[j].what < 0; ++j) {
            if (runs[j].what == kMarker) marker = true;
            if (runs[j].what == kBlack && j + 1 < runs.size()) black += runs[j + 1].start - runs[j].start;
        }
        if (j >= runs.size()) break;  // the trace ended inside the change
        const int next = runs[j].what;
        const double last = runs[i + 1].start;
        const double firstNext = runs[j].start;
        const double end = last + options.frameMs;
        double touched = -1;
        for (const FileEvent& event : events) {
            if ((event.file == clip || event.file == next) && event.t >= last && event.t <= firstNext) {
                touched = event.t;
                break;
            }
        }
        const double poll = touched < 0 ? -1 : touched - end;
        const double rest = touched < 0 ? -1 : firstNext - touched;
        std::printf("change %.1f %.1f %.1f %.1f %d\n", firstNext - end, poll, rest, black, marker ? 1 : 0);
        i = j - 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    PixelReader reader;
    const int x = options.x >= 0 ? options.x : reader.Width() / 2;
    const int y = options.y >= 0 ? options.y : reader.Height() / 2;

    // Left-overs of an earlier run (a window still closing) must not count as a first frame.
    if (options.first) {
        const double until = NowMs() + 5000;
        while (Near(reader.Read(x, y), *options.first, options.tolerance) && NowMs() < until) usleep(10000);
    }

    int inotifyFd = -1;
    std::map<int, int> watchFile;  // watch descriptor -> index in --watch
    if (!options.watch.empty()) {
        inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (size_t i = 0; i < options.watch.size(); ++i) {
            const int wd = inotify_add_watch(inotifyFd, options.watch[i].c_str(), IN_OPEN | IN_CLOSE);
            if (wd < 0) Fail("cannot watch " + options.watch[i]);
            watchFile[wd] = int(i);
        }
    }

    if (options.grabs) {
        // A grab of the keyboard or the pointer on the root window sends the root a FocusIn or
        // EnterNotify of mode NotifyGrab; any client may listen for those.
        XSelectInput(reader.Connection(), reader.Root(), FocusChangeMask | EnterWindowMask);
        XSync(reader.Connection(), True);
    }
    double keyboardAt = -1, pointerAt = -1;
    if (!options.powerFile.empty()) WritePower(options.powerFile, "on");
    const double t0 = NowMs();
    std::printf("t0_monotonic_ms %.1f\n", t0);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) Fail("fork failed");
    if (child == 0) {
        setpgid(0, 0);
        const int out = open(options.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execvp(options.command[0], options.command.data());
        _exit(127);
    }

    std::optional<PixelReader> screen;
    std::optional<LayoutCheck> layout;
    if (options.first && options.expect) {
        screen.emplace(0, 0);
        layout.emplace(*options.expect, *options.first, options.tolerance, reader.Width(), reader.Height());
    }
    int layoutWrongReads = 0;
    double firstWrongAt = -1, lastWrongAt = -1;

    std::vector<Run> runs;
    std::vector<FileEvent> events;
    double firstAt = -1;
    double cpuStartAt = -1, cpuStart = 0, xCpuStart = 0;
    bool exited = false;
    const double deadline = t0 + options.timeoutSeconds * 1000;
    const double traceEnd = t0 + options.traceSeconds * 1000;
    double next = t0;
    while (true) {
        const double now = NowMs();
        // Reads stop once they are not needed, so that they do not add to a CPU figure.
        const bool grabsLeft = options.grabs && (keyboardAt < 0 || pointerAt < 0);
        const bool watchingLayout = layout && (firstAt < 0 || now - t0 < firstAt + LayoutCheck::kWatchMs);
        const bool reading =
            (options.first && firstAt < 0) || options.traceSeconds > 0 || grabsLeft || watchingLayout;
        if (now >= next && !reading) {
            if (!options.first && options.cpuSeconds > 0 && cpuStartAt < 0 && now - t0 >= options.settleSeconds * 1000) {
                cpuStartAt = NowMs();
                cpuStart = TreeCpuSeconds(child);
                if (options.xserverPid > 0) xCpuStart = CpuSeconds(options.xserverPid);
            }
            next += 10;
        } else if (now >= next) {
            const double t = now - t0;
            if (watchingLayout) {
                screen->ReadArea();
                const LayoutCheck::Seen seen = layout->Look(*screen);
                if (seen.wrong) {
                    ++layoutWrongReads;
                    if (firstWrongAt < 0) firstWrongAt = t;
                    lastWrongAt = t;
                    if (options.dump) std::printf("layout_wrong_at %.1f\n", t);
                }
            }
            const Rgb rgb = reader.Read(x, y);
            const int what = Classify(options, rgb);
            if (options.traceSeconds > 0) {
                if (!runs.empty() && runs.back().what == what) runs.back().end = t;
                else runs.push_back({t, t, what, rgb});
            }
            while (options.grabs && XPending(reader.Connection())) {
                XEvent event;
                XNextEvent(reader.Connection(), &event);
                if (event.type == FocusIn && event.xfocus.mode == NotifyGrab && keyboardAt < 0) {
                    keyboardAt = t;
                    std::printf("keyboard_grab_ms %.1f\n", t);
                } else if (event.type == EnterNotify && event.xcrossing.mode == NotifyGrab && pointerAt < 0) {
                    pointerAt = t;
                    std::printf("pointer_grab_ms %.1f\n", t);
                }
            }
            if (options.first && firstAt < 0 && Near(rgb, *options.first, options.tolerance)) {
                firstAt = t;
                std::printf("first_ms %.1f\n", firstAt);
                std::fflush(stdout);
                if (options.cpuSeconds > 0) {
                    cpuStartAt = NowMs();
                    cpuStart = TreeCpuSeconds(child);
                    if (options.xserverPid > 0) xCpuStart = CpuSeconds(options.xserverPid);
                }
            }
            next += options.intervalUs / 1000.0;
            if (next < now) next = now;  // do not burst after a stall
        }
        int status = 0;
        if (!exited && waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            std::printf("exited %.1f %d\n", NowMs() - t0, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        const double after = NowMs();
        bool done = after >= deadline || exited;
        if (options.traceSeconds > 0 && after >= traceEnd) done = true;
        if (options.traceSeconds <= 0 && options.first && firstAt >= 0 && !grabsLeft &&
            (options.cpuSeconds <= 0 || after - cpuStartAt >= options.cpuSeconds * 1000) &&
            (!layout || after - t0 >= firstAt + LayoutCheck::kWatchMs))
            done = true;
        if (!options.first && options.cpuSeconds > 0 && cpuStartAt >= 0 &&
            after - cpuStartAt >= options.cpuSeconds * 1000)
            done = true;
        if (done) break;
        // Wait for the next read, or for a file event in between.
        const int waitMs = std::max(0, int(next - NowMs()));
        if (inotifyFd >= 0) {
            pollfd fd{inotifyFd, POLLIN, 0};
            timespec timeout{0, long(waitMs) * 1000000L};
            if (ppoll(&fd, 1, &timeout, nullptr) > 0) {
                const double t = NowMs() - t0;
                alignas(inotify_event) char buffer[4096];
                ssize_t length;
                while ((length = read(inotifyFd, buffer, sizeof buffer)) > 0) {
                    for (char* p = buffer; p < buffer + length;) {
                        const auto* event = reinterpret_cast<inotify_event*>(p);
                        const auto found = watchFile.find(event->wd);
                        if (found != watchFile.end()) {
                            if (event->mask & IN_OPEN) events.push_back({t, found->second, true});
                            if (event->mask & IN_CLOSE) events.push_back({t, found->second, false});
                        }
                        p += sizeof(inotify_event) + event->len;
                    }
                }
            }
        } else {
            timespec pause{0, long(std::max(0.0, next - NowMs()) * 1e6)};
            nanosleep(&pause, nullptr);
        }
    }

    if (cpuStartAt >= 0 && !exited) {
        const double seconds = (NowMs() - cpuStartAt) / 1000.0;
        std::printf("cpu_per_s %.4f\n", (TreeCpuSeconds(child) - cpuStart) / seconds);
        if (options.xserverPid > 0)
            std::printf("xserver_cpu_per_s %.4f\n", (CpuSeconds(options.xserverPid) - xCpuStart) / seconds);
        std::printf("hwm_kb %ld\n", StatusKb(child, "VmHWM"));
        if (!options.powerFile.empty()) MeasureSleep(options, reader, x, y, child);
    }
    if (options.first && firstAt < 0) std::printf("error the colour never showed\n");
    // From the first wrong read to the last, one interval at least.
    if (layout && firstAt >= 0) {
        std::printf("layout_wrong_reads %d\n", layoutWrongReads);
        std::printf("layout_wrong_ms %.1f\n",
                    layoutWrongReads == 0 ? 0.0 : lastWrongAt - firstWrongAt + options.intervalUs / 1000.0);
    }
    if (options.dump && options.traceSeconds <= 0) {
        for (const FileEvent& e : events)
            std::printf("file %.1f %s %s\n", e.t, e.open ? "open" : "close", options.watch[e.file].c_str());
    }
    if (options.traceSeconds > 0) {
        if (options.dump) {
            for (const Run& r : runs)
                std::printf("pixel %.1f %.1f %02x%02x%02x %d\n", r.start, r.end, r.rgb.r, r.rgb.g, r.rgb.b, r.what);
            for (const FileEvent& e : events) std::printf("file %.1f %d %s\n", e.t, e.file, e.open ? "open" : "close");
        }
        ReportChanges(options, runs, events);
    }
    std::fflush(stdout);

    if (!exited) {
        kill(-child, SIGTERM);
        const double until = NowMs() + 5000;
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (NowMs() > until) {
                kill(-child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            usleep(5000);
        }
    }
    return 0;
}
