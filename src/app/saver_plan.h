#pragma once
// What cinelume-saver is to do, as the launcher (or the locker) gives it on the command line:
//
//   cinelume-saver --plan setup|video|wayland|hosted --module-dir DIR [--host-window ID]
//
//   setup     the setup window
//   video     the clips in the X11 locker's stage (CINELUME_WINDOW), reporting to the locker
//   wayland   the saver on Wayland, with its own password gate
//   hosted    the clips inside a host's window (--host-window), which locks the screen itself
// The program decides none of this again.

#include <QString>
#include <QStringList>
#include <optional>

namespace cl {

enum class SaverKind { Setup, Video, Wayland, Hosted };

struct SaverPlan {
    SaverKind kind = SaverKind::Setup;
    QString moduleDir;       // absolute
    quint32 hostWindow = 0;  // hosted only
};

// The plan of the arguments (without the program name); nothing for any other command line:
// an unknown word, a missing or repeated value, a relative module directory, a host window
// outside a hosted plan or none inside one.
std::optional<SaverPlan> SaverPlanFor(const QStringList& arguments);

inline constexpr char kSaverUsage[] =
    "usage: cinelume-saver --plan setup|video|wayland|hosted --module-dir DIR [--host-window ID]\n"
    "cinelume-saver is started by cinelume; run cinelume instead.\n";

}  // namespace cl
