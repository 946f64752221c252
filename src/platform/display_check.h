#pragma once
// Whether the display Qt is about to open answers, asked before the application object is
// made: Qt aborts the process ("could not connect to display") when it does not.

#include <string>

namespace cl {

// Nothing when the display of the platform QT_QPA_PLATFORM names (wayland, else X11) takes a
// connection, or when it names a platform without a display (offscreen); else the words for
// standard error after "cinelume: ", naming what was tried.
std::string DisplayProblem();

}  // namespace cl
