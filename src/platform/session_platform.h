#pragma once
// Which display system this run draws on. The launcher chose it (and told Qt, with
// QT_QPA_PLATFORM, where Qt would choose otherwise); the program only asks which it is.

namespace cl {

// True when this run draws on Wayland: the platform of the application object (false before
// it exists).
bool IsWayland();

}  // namespace cl
