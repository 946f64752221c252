#pragma once
// The locker's windows and grabs on one X display: a black override-redirect cover over the
// whole root window with a blank cursor, and inside it the "stage" at the primary monitor,
// where the children draw. Keyboard and pointer are grabbed on the root window, which no
// other client can unmap, so they stay grabbed whatever happens to the cover.

#include <X11/Xlib.h>

#include "locker/lock_rules.h"

namespace cl::lock {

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
    // Keeps the cover on top, whole and mapped, and the stage on the primary monitor.
    // Returns true when the cover had been destroyed and was made anew: the stage is then a
    // new window.
    bool Handle(const XEvent& event);

    Window Stage() const { return stage_; }
    Point StageOrigin() const { return {stageX_, stageY_}; }
    Point Pointer() const;
    // Gives up the grabs and destroys the windows (with every window drawn into them).
    void Release();

private:
    void CreateWindows();
    void FitToRoot();

    Display* display_;
    Window root_;
    Window window_ = 0;
    Window stage_ = 0;
    Cursor blank_ = 0;
    Cursor arrow_ = 0;
    Window prompt_ = 0;
    int stageX_ = 0;
    int stageY_ = 0;
    int randrEvents_ = -1;
};

}  // namespace cl::lock
