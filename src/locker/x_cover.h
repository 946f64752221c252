#pragma once
// The locker's windows and grabs on one X display: a black override-redirect cover over the
// whole root window with a blank cursor, and inside it the "stage" on the primary monitor,
// where the children draw. Keyboard and pointer are grabbed on the root window, which no
// other client can unmap, so they stay grabbed whatever happens to the cover.
//
// Any client may send requests on these windows. Whatever one changes (mapping, place, size,
// stacking, bounding or input shape, parent) is put back as soon as its event arrives; a
// destroyed cover or stage is made anew. Needs the SHAPE extension (libXext) and RandR.

#include <X11/Xlib.h>
#include <vector>

#include "locker/lock_rules.h"

namespace cl::lock {

struct Area {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool operator==(const Area&) const = default;
};

struct Monitor {
    Area area;
    bool primary = false;        // marked primary
    bool primaryOutput = false;  // holds the primary output
};

// Where the stage goes: among the monitors that cover some part of the screen, the one marked
// primary, else the one holding the primary output, else the first; only its part on the
// screen. The whole screen when no monitor is on it. So the stage, and the prompt in it, are
// always where they can be seen, whatever monitors a client defines beside the screen.
Area StageArea(const std::vector<Monitor>& monitors, Area screen);

class Cover {
public:
    explicit Cover(Display* display);
    Cover(const Cover&) = delete;
    Cover& operator=(const Cover&) = delete;

    // Creates, maps and raises the cover and the stage.
    void Show();
    enum class Grab { Held, KeyboardBusy, PointerBusy };
    // Grabs the keyboard and the pointer, trying every 50 ms for up to 5 seconds; on failure
    // holds neither.
    Grab GrabInput();
    // The prompt's pointer: an arrow while it runs, otherwise nothing shows.
    void ShowPointer(bool shown);
    // The prompt's top-level window, kept above the video's inside the stage (0: none).
    void SetPromptWindow(unsigned long window);
    // Keeps the cover on top (above every other child of the root, a new one too before it maps),
    // whole, unshaped, mapped and a child of the root, the stage in its place (StageArea), mapped,
    // unshaped and a child of the cover, and the prompt's window in the stage, above the video's and
    // wholly inside when it fits. Returns true when the stage is a new window (it or the cover
    // had been destroyed and was made anew): the children's windows went with the old one.
    bool Handle(const XEvent& event);

    Window Stage() const { return stage_; }
    Point StageOrigin() const { return {stageArea_.x, stageArea_.y}; }
    Point Pointer() const;
    // Gives up the grabs and destroys the windows (with every window drawn into them).
    void Release();

private:
    void CreateWindows();
    void CreateStage();
    void WatchShape(Window window);
    void FitToRoot();
    bool StageInPlace(const XConfigureEvent& event) const;
    void KeepInStage(const XConfigureEvent& event);
    // Puts a window that was taken elsewhere back into parent at x, y, on top of its siblings.
    // False when the window is gone (its new parent was destroyed with it).
    bool TakeBack(Window window, Window parent, int x, int y);

    Display* display_;
    Window root_;
    Window window_ = 0;
    Window stage_ = 0;
    Cursor blank_ = 0;
    Cursor arrow_ = 0;
    Window prompt_ = 0;
    Area stageArea_;
    int randrEvents_ = -1;
    int shapeEvents_ = -1;
};

}  // namespace cl::lock
