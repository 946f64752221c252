#include "app/startup.h"

#include <QCoreApplication>

#include "app/frm_video.h"
#include "password/enter_pass_prompt.h"
#include "platform/mpv_video_device.h"
#include "setup/frm_setup.h"

namespace cl {
namespace {

std::unique_ptr<VideoDevice> MakeVideoDevice() { return std::make_unique<MpvVideoDevice>(); }

}  // namespace

Startup::Startup(RunMode mode, const QString& moduleDir)
    : mode_(mode), settings_(moduleDir), playlists_(moduleDir), guard_(moduleDir) {}

Startup::~Startup() { run_.reset(); }

RunServices Startup::Services() { return RunServices{settings_, playlists_, boxes_, cursor_, shared_}; }

std::unique_ptr<PlayerRun> Startup::MakeRun(bool withDevice) {
    PromptFactory makePrompt = [this](FrmVideo& window) -> std::unique_ptr<PasswordPrompt> {
        return std::make_unique<EnterPassPrompt>(settings_, shared_, cursor_, &window);
    };
    return std::make_unique<PlayerRun>(Services(), withDevice ? DeviceFactory(MakeVideoDevice) : DeviceFactory(),
                                       std::move(makePrompt));
}

bool Startup::Run() {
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

void Startup::EndBySignal() {
    for (PlayerRun* run : {preview_, run_.get()}) {
        if (run != nullptr) run->EndProgram();
    }
    while (cursor_.Count() < 0) cursor_.ShowCursor(true);
    // Leaving every event loop also ends a setup window's modal loop.
    QCoreApplication::exit(0);
}

}  // namespace cl
