#include "prompt/prompt_session.h"

#include <QDialog>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "locker/protocol.h"
#include "password/frm_enter_pass.h"
#include "password/frm_error.h"
#include "password/system_modal.h"
#include "platform/qt_xcb.h"
#include "prompt/dialog_frame.h"

namespace cl {
namespace {

// The stage's size, for centring a frame in it as CenterForm centres a window on its screen.
QSize StageSize(unsigned long stage) {
    xcb_connection_t* connection = QtXcbConnection();
    if (connection == nullptr) return {};
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, static_cast<xcb_window_t>(stage)), nullptr);
    if (reply == nullptr) return {};
    const QSize size(reply->width, reply->height);
    std::free(reply);
    return size;
}

void Report(int fd, const std::string& line) { ReportToLocker(fd, line); }

}  // namespace

PromptSession::PromptSession(const PromptPipes& pipes, CursorDisplay& cursor)
    : pipes_(pipes), cursor_(cursor), notifier_(pipes.inputFd, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { ReadInput(); });
}

PromptSession::~PromptSession() {
    delete notice_.data();
    delete enterPass_.data();
    pending_.fill('\0');
}

int PromptSession::Run() {
    QEventLoop loop;
    while (step_ != Step::Done) loop.processEvents(QEventLoop::WaitForMoreEvents);
    return status_;
}

void PromptSession::ReadInput() {
    char chunk[512];
    const ssize_t n = ::read(pipes_.inputFd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;  // a signal, or a stop of its tracer's
    if (n <= 0) {
        notifier_.setEnabled(false);
        // The locker is gone. A dialog on the screen ends by its own timer; one never shown
        // has nothing to wait for.
        if (step_ == Step::Verifier || step_ == Step::Ready) Finish(1);
        return;
    }
    pending_.append(chunk, n);
    explicit_bzero(chunk, sizeof chunk);
    for (qsizetype end; step_ != Step::Done && (end = pending_.indexOf('\n')) >= 0;) {
        QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        HandleLine(line);
        line.fill('\0');
    }
    if (pending_.size() > static_cast<qsizetype>(protocol::kMaxLine)) {  // no line is that long
        pending_.fill('\0');
        pending_.clear();
    }
}

void PromptSession::HandleLine(const QByteArray& line) {
    std::optional<protocol::PromptInstruction> instruction =
        protocol::ParsePromptInstruction(std::string_view(line.constData(), static_cast<size_t>(line.size())));
    if (step_ == Step::Verifier) {
        // Nothing is asked against a value the locker did not give.
        if (!instruction || instruction->kind != protocol::PromptInstruction::Verifier) return Finish(1);
        QByteArray stored(instruction->verifier.data(), static_cast<qsizetype>(instruction->verifier.size()));
        explicit_bzero(instruction->verifier.data(), instruction->verifier.size());
        Prepare(std::move(stored));
        return;
    }
    if (!instruction) return;
    if (instruction->kind == protocol::PromptInstruction::Show) {
        if (step_ == Step::Ready) ShowEnterPass();
        return;
    }
    explicit_bzero(instruction->input.text, sizeof instruction->input.text);
    if (instruction->kind != protocol::PromptInstruction::Input) return;
    if (const std::optional<ForwardedInput> input = ParseForwardedInput(line)) driver_.Deliver(*input);
}

void PromptSession::Prepare(QByteArray stored) {
    stage_ = QWindow::fromWinId(pipes_.stage);
    auto* dialog = new FrmEnterPass(shared_, cursor_, std::move(stored));
    enterPass_ = new DialogFrame(*dialog);
    connect(dialog, &QDialog::finished, this, [this] { EnterPassClosed(); });
    Place(*enterPass_);
    step_ = Step::Ready;
    Report(pipes_.reportFd, protocol::FormatReady());
}

void PromptSession::Place(DialogFrame& frame) {
    // The locker's stage: placed here, never raised over the desktop.
    if (auto* placement = frame.Dialog()->findChild<SystemModalPlacement*>()) placement->Disable();
    frame.winId();
    frame.windowHandle()->setParent(stage_);
    const QSize stage = StageSize(pipes_.stage);
    if (stage.isValid())
        frame.SetPlaceInStage(
            QPoint(std::max(0, (stage.width() - frame.width()) / 2), std::max(0, (stage.height() - frame.height()) / 2)));
    // Shown with its frame, not before; drawn once now, so that the first real paint finds the
    // style, the fonts and the glyphs ready.
    frame.Dialog()->show();
    QPixmap warm(frame.size());
    frame.render(&warm);
}

void PromptSession::Map(DialogFrame& frame) {
    frame.show();
    Report(pipes_.reportFd, protocol::FormatWindow(static_cast<unsigned long>(frame.winId())));
    FlushToXServer();
    driver_.Attach(frame);
}

void PromptSession::ShowEnterPass() {
    step_ = Step::Asking;
    Map(*enterPass_);
}

void PromptSession::EnterPassClosed() {
    driver_.Detach();
    auto* dialog = static_cast<FrmEnterPass*>(enterPass_->Dialog());
    const PasswordResult result = dialog->Result();
    enterPass_->hide();
    enterPass_->deleteLater();
    if (result == PasswordResult::Correct) {
        const bool said = ReportToLocker(pipes_.reportFd, protocol::FormatResult(protocol::PromptResult::Correct));
        return Finish(said ? 0 : 1);
    }
    if (result != PasswordResult::Wrong) {
        Report(pipes_.reportFd, protocol::FormatResult(protocol::PromptResult::Cancelled));
        return Finish(1);
    }
    // Said at once: the locker's delay before the next try runs from the check.
    Report(pipes_.reportFd, protocol::FormatResult(protocol::PromptResult::Wrong));
    step_ = Step::Notice;
    // After the event that closed the dialog has left it.
    QTimer::singleShot(0, this, [this] { ShowNotice(); });
}

void PromptSession::ShowNotice() {
    auto* dialog = new FrmError(shared_, cursor_);
    notice_ = new DialogFrame(*dialog);
    connect(dialog, &QDialog::finished, this, [this] {
        driver_.Detach();
        notice_->hide();
        Finish(1);
    });
    Place(*notice_);
    Map(*notice_);
}

void PromptSession::Finish(int status) {
    status_ = status;
    step_ = Step::Done;
    notifier_.setEnabled(false);
}

}  // namespace cl
