#include "app/startup.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

#include "app/frm_video.h"
#include "password/enter_pass_prompt.h"
#include "password/system_modal.h"
#include "platform/host_window.h"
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

Startup::Startup(RunMode mode, const QString& moduleDir, LockChild child)
    : mode_(mode),
      settings_(moduleDir),
      playlists_(moduleDir),
      guard_(moduleDir, mode == RunMode::Saver ? RunKind::Saver : RunKind::Configure),
      child_(std::move(child)) {
    heldMessages_.SetReportFd(child_.reportFd);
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
    if (withDevice) makeDevice = [](FrmVideo&) { return MakeVideoDevice(); };
    return std::make_unique<PlayerRun>(Services(boxes_), std::move(makeDevice), std::move(makePrompt));
}

int Startup::ExitStatus() const {
    if (endedBySignal_) return 0;
    return hostLost_ ? 1 : 0;
}

bool Startup::Run() {
    // The video of a locked run: the locker covers, grabs and asks for the password; the
    // clips play in its stage, and a stop message waits there for the password.
    if (child_.role == LockRole::Video) return RunHosted(child_.stage, heldMessages_);
    if (mode_ == RunMode::Saver) {
        const HostWindowSetting host = HostWindowFromEnvironment();
        if (!host.error.isEmpty()) {
            SayOnStandardError(host.error);
            hostLost_ = true;
            return false;
        }
        if (host.window) {
            outsideHost_ = true;
            return RunHosted(*host.window, hostedMessages_);
        }
    }
    // The configuration run never plays: it gets no device of its own.
    run_ = MakeRun(mode_ == RunMode::Saver);
    run_->TakeBaselineAndHideCursor();
    if (shared_.previewFlag != 1 && !guard_.Acquire()) {
        // Another run of this module is going on: leave at once, silently.
        cursor_.ShowCursor(true);
        run_->CloseWindow();
        return false;
    }
    if (mode_ == RunMode::Configure && shared_.previewFlag != 1) {
        cursor_.ShowCursor(true);
        run_->CloseWindow();
        RunSetup();
        return false;
    }
    return run_->Start();
}

bool Startup::RunHosted(quint32 hostWindow, MessageBoxes& messages) {
    // A host that locks the screen itself plays the saver in its window: no cover, grab,
    // pointer change or password here, and no previous-instance test (a host runs one saver
    // per screen). Its window is the screen, also for the 240-line look.
    shared_.hostWindow = hostWindow;
    PromptFactory noPrompt = [](FrmVideo&) -> std::unique_ptr<PasswordPrompt> { return std::make_unique<NoPrompt>(); };
    run_ = std::make_unique<PlayerRun>(
        Services(messages),
        [](FrmVideo& window) { return MakeVideoDevice(&window); },
        std::move(noPrompt));
    if (!run_->window().EmbedInto(hostWindow)) {
        SayOnStandardError(QStringLiteral("the window 0x%1 given in %2 does not exist")
                               .arg(hostWindow, 0, 16)
                               .arg(QLatin1String(kHostWindowVariable)));
        hostLost_ = true;
        run_->CloseWindow();
        return false;
    }
    hostedMessages_.SetWindow(&run_->window());
    QObject::connect(&run_->window(), &FrmVideo::HostWindowLost, &run_->window(), [this] {
        SayOnStandardError(QStringLiteral("the host's window went away"));
        LeaveAtOnce(1);
    });
    return run_->Start();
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
    if (!outsideHost_ || !run_ || run_->player() == nullptr) return;
    run_->player()->StartGroupAgain();
}

void Startup::EndBySignal() {
    endedBySignal_ = true;
    // XScreenSaver and xsecurelock end their saver with SIGTERM and exit at once, which takes
    // their window away while this run is still ending.
    if (outsideHost_) LeaveAtOnce(0);
    for (PlayerRun* run : {preview_, run_.get()}) {
        if (run != nullptr) run->EndProgram();
    }
    while (cursor_.Count() < 0) cursor_.ShowCursor(true);
    // Leaving every event loop also ends a setup window's modal loop.
    QCoreApplication::exit(0);
}

}  // namespace cl
