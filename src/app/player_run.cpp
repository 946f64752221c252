#include "app/player_run.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "app/frm_video.h"
#include "platform/cursor_display.h"
#include "platform/video_device.h"
#include "player/player.h"
#include "store/display.h"
#include "store/settings.h"

namespace cl {

PlayerRun::PlayerRun(RunServices services, DeviceFactory makeDevice, PromptFactory makePrompt)
    : s_(services),
      makeDevice_(std::move(makeDevice)),
      makePrompt_(std::move(makePrompt)),
      window_(std::make_unique<FrmVideo>()) {
    QObject::connect(window_.get(), &FrmVideo::Closed, window_.get(), [this] { closed_ = true; });
    // libmpv's core must end while the X windows it draws into are still mapped: hiding them
    // under it makes its shutdown fail on a window that is gone.
    window_->SetBeforeClose([this] {
        if (player_) player_->End();
        device_.reset();
    });
    // Where the pointer was when the run began is known on Wayland only once it enters one of
    // frmVideo's windows: that position is the baseline of the movement test.
    QObject::connect(window_.get(), &FrmVideo::PointerFirstSeen, window_.get(),
                     [this](QPoint position) { s_.shared.cursorBaseline = position; });
    if (makeDevice_) device_ = makeDevice_(*window_);
}

PlayerRun::~PlayerRun() {
    window_->SetPlayer(nullptr);
    if (player_) player_->End();
    device_.reset();
    player_.reset();
    prompt_.reset();
    window_.reset();
}

void PlayerRun::TakeBaselineAndHideCursor() {
    s_.shared.cursorBaseline = s_.cursor.GetCursorPos();
    HideCursorForRun(s_.cursor);
}

bool PlayerRun::Start() {
    if (!device_ && makeDevice_) device_ = makeDevice_(*window_);
    if (!device_) return false;
    // A preview is modal over the setup window that opened it.
    if (s_.shared.previewFlag == 1) window_->setWindowModality(Qt::ApplicationModal);
    prompt_ = makePrompt_(*window_);
    player_ = std::make_unique<Player>(PlayerServices{s_.settings, s_.playlists, *device_, *window_, s_.boxes,
                                                      s_.cursor, s_.shared, *prompt_, [this] { QuitPlayer(); }});
    window_->SetPlayer(player_.get());
    if (!player_->Start()) return false;
    window_->ShowSaverWindow();
    return !player_->Ended();
}

void PlayerRun::QuitPlayer() {
    if (s_.shared.previewFlag == 1) {
        CloseWindow();
        return;
    }
    EndProgram();
}

void PlayerRun::WaitUntilClosed() {
    if (closed_) return;
    QEventLoop loop;
    QObject::connect(window_.get(), &FrmVideo::Closed, &loop, &QEventLoop::quit);
    loop.exec();
}

void PlayerRun::CloseWindow() { window_->CloseWindow(); }

void PlayerRun::EndProgram() {
    window_->CloseWindow();  // the player stops and the device ends first
    // Leaves every event loop; the windows go when the start-up object does.
    QCoreApplication::exit(0);
}

}  // namespace cl
