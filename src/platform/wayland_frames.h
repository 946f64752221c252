#pragma once
// Who draws the window frames of a Wayland run, settled before the application object exists.
//
// Qt's Wayland plugin learns whether it may draw frames of its own by starting its EGL
// client-buffer integration as it shows its first window, and that loads the GL driver
// (Mesa's, with LLVM: about 45 MB resident, and a tenth of a second or more before the first
// window shows) although every window of this program draws into shared memory. Where the
// compositor draws the frames itself (it offers zxdg_decoration_manager_v1, as sway and KWin
// do), Qt leaves every framed window to it and never draws one of its own: there Qt is told not
// to look, and no GL driver is loaded. Where it does not (GNOME's), Qt keeps its own frames.

#include <QByteArrayList>

namespace cl {

// From the interface names of the compositor's globals.
bool CompositorDrawsFrames(const QByteArrayList& interfaces);

// On a Wayland run, before the application object is made: asks the compositor for its
// globals (waiting at most timeoutMs) and, when it draws the frames, sets
// QT_WAYLAND_DISABLE_WINDOWDECORATION. A value the user set stays as it is; no answer changes
// nothing.
void LeaveWindowFramesToCompositor(int timeoutMs = 500);

}  // namespace cl
