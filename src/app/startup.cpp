#include "app/startup.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <unistd.h>

#include "app/frm_video.h"
#include "password/enter_pass_prompt.h"
#include "password/system_modal.h"
#include "platform/session_platform.h"
#include "platform/video_device_factory.h"
#include "player/player.h"
#include "setup/frm_setup.h"

namespace cl {
namespace {

// The prompt of a run whose host asks for the password: it never opens, so a request that
// reached it anyway would fail safe.
class NoPrompt : public PasswordPrompt {
public:
    std::optional<PasswordResult> AskPassword(const QByteArray&) override { return std::nullopt; }
    bool ShowIncorrectPassword() override { return false; }
};

void SayOnStandardError(const QString& text) {
    std::fprintf(stderr, "cinelume: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// A run whose host's window has gone, or goes as the host ends it, cannot tear libmpv down:
// libmpv unmaps its own window inside the vanished one and, as it closes its X display with
// the default error handler put back, that error ends the process from libmpv's thread. Such a
// run has written nothing, so it leaves at once.
[[noreturn]] void LeaveAtOnce(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace

Startup::Startup(const SaverPlan& plan, LockChild child)
    : plan_(plan),
      settings_(plan.moduleDir),
      playlists_(plan.moduleDir),
      guard_(QFile::encodeName(plan.moduleDir).toStdString(), RunKind::Configure),
      child_(std::move(child)) {
    heldMessages_.SetReportFd(child_.reportFd);
    // Only a saver run on Wayland, where no locker exists, asks for the password itself.
    shared_.gatesHere = plan_.kind == SaverKind::Wayland;
}

Startup::~Startup() { run_.reset(); }

RunServices Startup::Services(MessageBoxes& boxes) { return RunServices{settings_, playlists_, boxes, cursor_, shared_}; }

std::unique_ptr<PlayerRun> Startup::MakeRun(bool withDevice) {
    PromptFactory makePrompt = [this](FrmVideo& window) -> std::unique_ptr<PasswordPrompt> {
        auto prompt = std::make_unique<EnterPassPrompt>(settings_, shared_, cursor_, &window);
        // A Wayland compositor need not give a dialog over a full-screen window the keyboard.
        if (IsWayland())
            prompt->SetBeforeOpen([&window](QDialog& dialog) { ShowInsideWindow(dialog, window.KeyboardWindow()); });
        return prompt;
    };
    DeviceFactory makeDevice;
    // A Wayland compositor keeps one full-screen window per output: the 240-line mode plays in
    // frmVideo, which takes its input as the device's own window would, rather than in a second
    // full-screen window that would take the output from frmVideo (a new layout for sway to
    // settle with both windows, each time the mode starts).
    if (withDevice) makeDevice = [](FrmVideo& window) { return MakeVideoDevice(IsWayland() ? &window : nullptr); };
    return std::make_unique<PlayerRun>(Services(boxes_), std::move(makeDevice), std::move(makePrompt));
}

int Startup::ExitStatus() const {
    if (endedBySignal_) return 0;
    return hostLost_ ? 1 : 0;
}

bool Startup::Run() {
    switch (plan_.kind) {
    case SaverKind::Video:
        return RunInLockerStage(child_.stage);
    case SaverKind::Hosted:
        return RunInHostWindow(plan_.hostWindow);
    case SaverKind::Setup:
        break;
    case SaverKind::Wayland:
        // The launcher holds this run's previous-instance indication.
        run_ = MakeRun(true);
        run_->TakeBaselineAndHideCursor();
        return run_->Start();
    }
    // The configuration run never plays: it gets no device of its own.
    run_ = MakeRun(false);
    run_->TakeBaselineAndHideCursor();
    if (!guard_.Acquire()) {
        // Another run of this module is going on: leave at once, silently.
        cursor_.ShowCursor(true);
        run_->CloseWindow();
        return false;
    }
    cursor_.ShowCursor(true);
    run_->CloseWindow();
    RunSetup();
    return false;
}

bool Startup::RunInLockerStage(quint32 stage) {
    // The video of a locked run: the locker covers, grabs and asks for the password; the
    // clips play in its stage, and a stop message waits there for the password.
    if (!RunEmbedded(stage, heldMessages_)) return false;
    return run_->Start();
}

bool Startup::RunInHostWindow(quint32 hostWindow) {
    if (!RunEmbedded(hostWindow, hostedMessages_)) return false;
    hostedMessages_.SetWindow(&run_->window());
    QObject::connect(&run_->window(), &FrmVideo::HostWindowLost, &run_->window(), [this] {
        SayOnStandardError(QStringLiteral("the host's window went away"));
        LeaveAtOnce(1);
    });
    return run_->Start();
}

bool Startup::RunEmbedded(quint32 window, MessageBoxes& messages) {
    // A window given to play in, by a host that locks the screen itself or by the locker: no
    // cover, grab, pointer change or password here, and no previous-instance test (a host runs
    // one saver per screen). That window is the screen, also for the 240-line look.
    PromptFactory noPrompt = [](FrmVideo&) -> std::unique_ptr<PasswordPrompt> { return std::make_unique<NoPrompt>(); };
    run_ = std::make_unique<PlayerRun>(
        Services(messages),
        [](FrmVideo& frmVideo) { return MakeVideoDevice(&frmVideo); },
        std::move(noPrompt));
    if (!run_->window().EmbedInto(window)) {
        SayOnStandardError(QStringLiteral("the window 0x%1 to play in does not exist").arg(window, 0, 16));
        hostLost_ = true;
        run_->CloseWindow();
        return false;
    }
    return true;
}

void Startup::RunSetup() {
    SetupServices services{settings_, playlists_, boxes_, shared_, [this] { RunPreview(); },
                           [] { return MakeVideoDevice(); }};
    FrmSetup setup(std::move(services));
    setup.exec();
}

void Startup::RunPreview() {
    std::unique_ptr<PlayerRun> preview = MakeRun(true);
    preview_ = preview.get();
    preview->TakeBaselineAndHideCursor();  // the preview makes neither the instance nor the "/c" test
    if (preview->Start()) preview->WaitUntilClosed();
    preview_ = nullptr;
}

void Startup::StartAgainBySignal() {
    if (plan_.kind != SaverKind::Hosted || !run_ || run_->player() == nullptr) return;
    run_->player()->StartGroupAgain();
}

void Startup::EndBySignal() {
    endedBySignal_ = true;
    // XScreenSaver and xsecurelock end their saver with SIGTERM and exit at once, which takes
    // their window away while this run is still ending.
    if (plan_.kind == SaverKind::Hosted) LeaveAtOnce(0);
    for (PlayerRun* run : {preview_, run_.get()}) {
        if (run != nullptr) run->EndProgram();
    }
    while (cursor_.Count() < 0) cursor_.ShowCursor(true);
    // Leaving every event loop also ends a setup window's modal loop.
    QCoreApplication::exit(0);
}

}  // namespace cl
