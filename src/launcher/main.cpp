// cinelume: the launcher. It turns the arguments and the environment into one plan and execs
// the program for it; it links neither Qt nor libmpv, so that a saver run's cover can be on
// the screen before either is loaded.
//
//   help, version          printed here
//   setup ("/c")           cinelume-saver --plan setup --module-dir DIR
//   saver on X11           cinelume-lock --module-dir DIR --hold-fd N (it covers and grabs
//                          first, protected or not, then starts the video and the prompt)
//   saver on Wayland       cinelume-saver --plan wayland --module-dir DIR
//   a host's window        cinelume-saver --plan hosted --module-dir DIR --host-window ID
//
// A saver run takes the previous-instance indication here, before anything is shown, and
// hands its descriptor on: a second saver run quits with status 0.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "launcher/module_directory.h"
#include "launcher/program_directory.h"
#include "launcher/run_plan.h"
#include "locker/protocol.h"
#include "platform/instance_guard.h"

// The module description by which the saver is listed (`strings cinelume | grep SCRNSAVE`).
extern "C" [[gnu::used]] const char cinelume_module_description[] = "SCRNSAVE : Cinelume";

namespace {

using namespace cl::launch;

constexpr char kUsage[] =
    "usage: cinelume [/c | /s | -window-id ID | --help | --version]\n"
    "\n"
    "Cinelume, a video screen saver.\n"
    "\n"
    "  /c               open the setup window (exactly \"/c\"; any other argument runs the saver)\n"
    "  /s, or nothing   run the saver: on X11 the screen is covered and grabbed first, and with\n"
    "                   the password on only the right password ends the run; on Wayland the\n"
    "                   saver covers every output and asks for the password itself\n"
    "  -window-id ID    play inside the host's window ID (XScreenSaver's argument; the\n"
    "                   environment variable XSCREENSAVER_WINDOW counts the same); the host locks\n"
    "  --help, -h       show this text\n"
    "  --version        show the version\n"
    "\n"
    "Settings and playlists (cl.ini, win.ini, *.dat) live in the program directory when you can\n"
    "write to it and it is not under /usr (a build tree, an install in ~/.local), else in\n"
    "${XDG_CONFIG_HOME:-~/.config}/cinelume.\n"
    "\n"
    "Hosts: an idle launcher such as xss-lock (X11) or swayidle (Wayland) starts \"cinelume /s\";\n"
    "XScreenSaver and xsecurelock play it in their own window and lock the screen themselves.\n"
    "See cinelume(1).\n";

[[noreturn]] void Refuse(const std::string& problem) {
    std::fprintf(stderr, "cinelume: %s\n", problem.c_str());
    std::exit(1);
}

int Exec(const std::string& program, std::vector<std::string> arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    std::fprintf(stderr, "cinelume: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

std::string HexWindowId(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(id));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const RunFacts facts = RunFactsOfThisProcess();
    const RunPlan plan = PlanFor(arguments, facts);
    switch (plan.kind) {
    case PlanKind::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case PlanKind::Version:
        std::printf("cinelume %s\n", CL_VERSION);
        return 0;
    case PlanKind::Refused:
        Refuse(plan.problem);
    default:
        break;
    }

    const std::string launcherDir = LauncherDirectory();
    const std::optional<std::string> programDir = FindProgramDirectory(launcherDir, CL_PROGRAMS_FROM_BINDIR);
    if (!programDir)
        Refuse("cannot find cinelume-saver beside " + launcherDir + " or in " + launcherDir + "/" +
               CL_PROGRAMS_FROM_BINDIR);
    const ModuleDirectoryChoice moduleDir = ChooseModuleDirectory(PlacesOfThisProcess(*programDir));
    if (moduleDir.path.empty()) Refuse(moduleDir.problem);
    if (const std::optional<std::string> qtPlatform = QtPlatformFor(plan, facts))
        ::setenv("QT_QPA_PLATFORM", qtPlatform->c_str(), 1);

    const std::string saver = *programDir + "/" + cl::protocol::kSaverProgram;
    switch (plan.kind) {
    case PlanKind::Setup:
        return Exec(saver, {"--plan", "setup", "--module-dir", moduleDir.path});
    case PlanKind::Hosted:
        // A host runs one saver per screen: no previous-instance test.
        return Exec(saver, {"--plan", "hosted", "--module-dir", moduleDir.path, "--host-window",
                            HexWindowId(plan.hostWindow)});
    default:
        break;
    }
    // Held for the whole run by the program this process becomes (the descriptor outlives the exec).
    static cl::InstanceGuard guard(moduleDir.path, cl::RunKind::Saver);
    if (!guard.Acquire()) return 0;  // another saver run goes on: quit silently
    const std::string holdFd = std::to_string(guard.KeepAcrossExec());
    if (plan.kind == PlanKind::WaylandSaver) return Exec(saver, {"--plan", "wayland", "--module-dir", moduleDir.path});
    // On X11 the locker covers and grabs first, protected or not, then starts the video.
    return Exec(*programDir + "/" + cl::protocol::kLockProgram,
                {cl::protocol::kModuleDirOption, moduleDir.path, cl::protocol::kHoldFdOption, holdFd});
}
