// cl_cover_restore: how long the desktop shows when another client attacks the screen lock's
// cover. Starts the locker, paints the desktop a colour of its own, then, again and again,
// sends one request on the cover and reads the screen until no pixel of that colour shows any
// more and the cover is mapped and unshaped again.
//
//   cl_cover_restore [--rounds N] -- LOCKER_COMMAND...
//
// The time runs from the moment the request has reached the server (XSync returned) to the
// first read of the screen that shows the lock whole; each read of the screen (XShmGetImage of
// the whole root window) takes about a millisecond against Xvfb, which bounds the figures'
// resolution. A frame at 60 Hz is 16.7 ms.
// Output: "read_ms MEDIAN" (one look at the screen), one line per request, "restore_ms NAME
// MEDIAN MAX", then "exited STATUS".

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr unsigned kDesktop = 0xc87800;

double NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

int IgnoreError(Display*, XErrorEvent*) { return 0; }

struct RootImage {
    Display* display;
    Window root;
    int width = 0, height = 0;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};

    explicit RootImage(Display* d) : display(d), root(DefaultRootWindow(d)) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, root, &attributes);
        width = attributes.width;
        height = attributes.height;
        image = XShmCreateImage(display, DefaultVisual(display, 0), DefaultDepth(display, 0), ZPixmap, nullptr, &shm,
                                width, height);
        shm.shmid = shmget(IPC_PRIVATE, image->bytes_per_line * image->height, IPC_CREAT | 0600);
        shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        XShmAttach(display, &shm);
        shmctl(shm.shmid, IPC_RMID, nullptr);
    }

    // The 32-bit pixels of Xvfb's 24-bit TrueColor visual, read straight from the image.
    bool DesktopShows() {
        XShmGetImage(display, root, image, 0, 0, AllPlanes);
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const unsigned*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < width; ++x)
                if ((line[x] & 0xffffffu) == kDesktop) return true;
        }
        return false;
    }
};

Window Cover(Display* display) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window cover = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name && std::strcmp(name, "cinelume-lock") == 0)
            cover = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return cover;
}

// The cover (a child of the root) is mapped and has no shape of either kind.
bool CoverWhole(Display* display) {
    const Window cover = Cover(display);
    XWindowAttributes attributes{};
    if (!cover || !XGetWindowAttributes(display, cover, &attributes) || attributes.map_state != IsViewable) return false;
    for (int kind : {ShapeBounding, ShapeInput}) {
        int count = 0, ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(display, cover, kind, &count, &ordering);
        const bool full = rectangles && count == 1 && rectangles[0].width == attributes.width &&
                          rectangles[0].height == attributes.height;
        if (rectangles) XFree(rectangles);
        if (!full) return false;
    }
    return true;
}

struct Attack {
    const char* name;
    std::function<void(Display*, Window hideout)> send;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 25;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
    if (i + 1 >= argc) {
        std::fputs("usage: cl_cover_restore [--rounds N] -- LOCKER_COMMAND...\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::puts("error no X display");
        return 1;
    }
    XSetErrorHandler(IgnoreError);
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, kDesktop);
    XClearWindow(display, root);
    XSync(display, False);

    const pid_t locker = fork();
    if (locker == 0) {
        execvp(argv[i + 1], argv + i + 1);
        _exit(127);
    }
    RootImage screen(display);
    const double start = NowMs();
    while (!(CoverWhole(display) && !screen.DesktopShows())) {
        if (NowMs() - start > 10000) {
            std::puts("error the lock did not cover the screen");
            kill(locker, SIGTERM);
            return 1;
        }
        usleep(2000);
    }

    // What one look at the screen costs: the floor under every figure below.
    std::vector<double> reads;
    for (int round = 0; round < 25; ++round) {
        const double before = NowMs();
        [[maybe_unused]] const bool shows = screen.DesktopShows() || !CoverWhole(display);
        reads.push_back(NowMs() - before);
    }
    std::sort(reads.begin(), reads.end());
    std::printf("read_ms %.2f\n", reads[reads.size() / 2]);

    const std::vector<Attack> attacks = {
        {"cover_unmapped", [](Display* d, Window) { XUnmapWindow(d, Cover(d)); }},
        {"cover_shaped_empty",
         [](Display* d, Window) { XShapeCombineRectangles(d, Cover(d), ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted); }},
        {"cover_reparented", [](Display* d, Window hideout) { XReparentWindow(d, Cover(d), hideout, 0, 0); }},
        {"cover_destroyed", [](Display* d, Window) { XDestroyWindow(d, Cover(d)); }},
    };
    for (const Attack& attack : attacks) {
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            attributes.background_pixel = kDesktop;
            const Window hideout = XCreateWindow(display, root, 200, 150, 320, 200, 0, CopyFromParent, InputOutput,
                                                 CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
            XMapWindow(display, hideout);
            XSync(display, False);
            while (screen.DesktopShows() || !CoverWhole(display)) usleep(1000);  // raised over again
            attack.send(display, hideout);
            XSync(display, False);
            const double sent = NowMs();
            while (screen.DesktopShows() || !CoverWhole(display))
                if (NowMs() - sent > 5000) break;
            times.push_back(NowMs() - sent);
            XDestroyWindow(display, hideout);
            XSync(display, False);
            usleep(20000);
        }
        std::sort(times.begin(), times.end());
        std::printf("restore_ms %s %.2f %.2f\n", attack.name, times[times.size() / 2], times.back());
        std::fflush(stdout);
    }
    kill(locker, SIGTERM);
    int status = 0;
    waitpid(locker, &status, 0);
    std::printf("exited %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
