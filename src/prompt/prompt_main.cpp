// cinelume-prompt: the screen locker's password prompt and its held stop message, a program of
// its own so that a key brings the dialog up without loading the player (no libmpv, no FFmpeg,
// no setup windows). The locker starts it as
//   cinelume-prompt prompt    CINELUME_WINDOW, CINELUME_REPORT_FD, CINELUME_INPUT_FD
//   cinelume-prompt message   CINELUME_MESSAGE
// and it never reads or writes the settings: the locker hands it all it needs.

#include <QAccessible>
#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>

#include "locker/protocol.h"
#include "platform/qt_cursor_display.h"
#include "platform/qt_message_boxes.h"
#include "prompt/message_role.h"
#include "prompt/prompt_session.h"

namespace {

// A process that holds typed text: no core file, not dumpable (so no debugger of the same
// user can read it, and /proc/PID/mem stays closed), and nothing of it on the accessibility
// bus. First thing, before Qt starts a thread or opens a connection.
void HardenPromptProcess() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    ::unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    ::setenv("QT_ACCESSIBILITY", "0", 1);
}

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

std::optional<cl::PromptPipes> PromptPipesFromEnvironment() {
    namespace protocol = cl::protocol;
    const std::optional<unsigned long> stage = protocol::ParseWindowId(Environment(protocol::kWindowVariable));
    const std::optional<int> report = protocol::ParseDescriptor(Environment(protocol::kReportFdVariable));
    const std::optional<int> input = protocol::ParseDescriptor(Environment(protocol::kInputFdVariable));
    if (!stage || !report || !input) return std::nullopt;
    return cl::PromptPipes{*stage, *report, *input};
}

}  // namespace

int main(int argc, char** argv) {
    HardenPromptProcess();
    const std::string_view role = argc == 2 ? std::string_view(argv[1]) : std::string_view();
    if (role == cl::protocol::kRolePrompt) {
        const std::optional<cl::PromptPipes> pipes = PromptPipesFromEnvironment();
        if (!pipes) return 1;
        // The keys come translated by the locker and go straight to the dialog: no input method
        // is needed, so none is loaded or connected to.
        ::setenv("QT_IM_MODULE", "none", 1);
        QApplication app(argc, argv);
        QAccessible::installUpdateHandler([](QAccessibleEvent*) {});
        cl::QtCursorDisplay cursor;
        cl::PromptSession session(*pipes, cursor);
        return session.Run();
    }
    if (role == cl::protocol::kRoleMessage) {
        QApplication app(argc, argv);
        cl::QtMessageBoxes boxes;
        return cl::RunMessageRole(qgetenv(cl::protocol::kMessageVariable), boxes);
    }
    std::fprintf(stderr, "usage: %s prompt|message (started by cinelume-lock)\n", argv[0]);
    return 2;
}
