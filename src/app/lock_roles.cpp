#include "app/lock_roles.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <deque>
#include <cerrno>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "password/enter_pass_prompt.h"
#include "password/system_modal.h"
#include "platform/qt_cursor_display.h"
#include "player/sequencer.h"
#include "platform/qt_message_boxes.h"
#include "store/display.h"
#include "store/settings.h"

namespace cl {
namespace {

// X keysyms the dialogs act on, as Qt keys; every other key types its text.
int QtKeyFor(quint32 keysym, const QString& text) {
    switch (keysym) {
    case 0xff0d: return Qt::Key_Return;
    case 0xff8d: return Qt::Key_Enter;
    case 0xff1b: return Qt::Key_Escape;
    case 0xff08: return Qt::Key_Backspace;
    case 0xff09: return Qt::Key_Tab;
    case 0xfe20: return Qt::Key_Backtab;
    case 0xffff: return Qt::Key_Delete;
    case 0xff50: return Qt::Key_Home;
    case 0xff51: return Qt::Key_Left;
    case 0xff52: return Qt::Key_Up;
    case 0xff53: return Qt::Key_Right;
    case 0xff54: return Qt::Key_Down;
    case 0xff57: return Qt::Key_End;
    case 0xffe1: case 0xffe2: return Qt::Key_Shift;
    case 0xffe3: case 0xffe4: return Qt::Key_Control;
    case 0xffe9: case 0xffea: return Qt::Key_Alt;
    default: break;
    }
    if (text.size() == 1) return text.at(0).toUpper().unicode();
    return Qt::Key_unknown;
}

Qt::KeyboardModifiers ModifiersFor(quint32 state) {
    Qt::KeyboardModifiers modifiers;
    if (state & 0x1) modifiers |= Qt::ShiftModifier;
    if (state & 0x4) modifiers |= Qt::ControlModifier;
    if (state & 0x8) modifiers |= Qt::AltModifier;
    return modifiers;
}

Qt::MouseButton QtButtonFor(int button) {
    switch (button) {
    case 1: return Qt::LeftButton;
    case 2: return Qt::MiddleButton;
    case 3: return Qt::RightButton;
    default: return Qt::NoButton;
    }
}

// Turns the locker's input lines into events for the open dialog, and tells the locker
// which window each dialog is. The events are delivered, not queued as the X server's would
// be, so nothing outside the dialog (an accessibility bridge among them) sees them.
class PromptDriver : public QObject {
public:
    PromptDriver(const LockChild& child) : child_(child), notifier_(child.inputFd, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { ReadInput(); });
        watch_.setInterval(20);
        connect(&watch_, &QTimer::timeout, this, [this] { FollowDialog(); });
        watch_.start();
    }

    // Each dialog becomes a child of the stage and leaves the grab to the locker.
    void Place(QDialog& dialog) {
        if (auto* grab = dialog.findChild<SystemModalGrab*>()) grab->Disable();
        dialog.winId();
        dialog.windowHandle()->setParent(QWindow::fromWinId(child_.stage));
    }

private:
    void FollowDialog() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modal == reported_) return;
        reported_ = modal;
        // The locker keeps the X focus: Qt is told which window the keys are for.
        QApplication::setActiveWindow(modal);
        ReportToLocker(child_.reportFd, protocol::FormatWindow(static_cast<unsigned long>(modal->winId())));
        // What was typed while the dialog opened belongs to it.
        while (!waiting_.empty()) {
            const ForwardedInput input = waiting_.front();
            waiting_.pop_front();
            Deliver(input);
        }
    }

    void ReadInput() {
        char chunk[512];
        const ssize_t n = ::read(child_.inputFd, chunk, sizeof chunk);
        if (n <= 0) {
            notifier_.setEnabled(false);  // the locker is gone: the dialogs' own timers end them
            return;
        }
        pending_.append(chunk, n);
        explicit_bzero(chunk, sizeof chunk);
        for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
            QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            if (const std::optional<ForwardedInput> input = ParseForwardedInput(line)) Deliver(*input);
            line.fill('\0');
        }
        if (pending_.size() > 4096) pending_.clear();
    }

    void Deliver(const ForwardedInput& input) {
        FollowDialog();
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal != reported_) {
            if (waiting_.size() < 256) waiting_.push_back(input);
            return;
        }
        if (input.kind == ForwardedInput::Key) {
            QWidget* target = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
            QKeyEvent event(input.press ? QEvent::KeyPress : QEvent::KeyRelease, QtKeyFor(input.keysym, input.text),
                            ModifiersFor(input.state), input.keycode, input.keysym, input.state, input.text);
            QCoreApplication::sendEvent(target, &event);
            return;
        }
        if (input.kind != ForwardedInput::Button) return;
        const Qt::MouseButton button = QtButtonFor(input.button);
        const QPoint inDialog = input.position - modal->geometry().topLeft();
        if (button == Qt::NoButton || !modal->rect().contains(inDialog)) return;
        QWidget* target = modal->childAt(inDialog);
        if (target == nullptr) target = modal;
        const QPointF local = target->mapFrom(modal, inDialog);
        buttons_ = input.press ? buttons_ | button : buttons_ & ~button;
        QMouseEvent event(input.press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local,
                          QPointF(input.position), button, buttons_, ModifiersFor(input.state));
        QCoreApplication::sendEvent(target, &event);
    }

    LockChild child_;
    QSocketNotifier notifier_;
    QTimer watch_;
    QPointer<QWidget> reported_;
    QByteArray pending_;
    std::deque<ForwardedInput> waiting_;  // input that came before its dialog showed
    Qt::MouseButtons buttons_;
};

// The locker's first line: the stored verifier it read at the lock's start. Read a byte at a
// time so that the input lines behind it stay in the pipe for the driver. Nothing when the
// locker sends something else or nothing within 10 seconds.
std::optional<QByteArray> ReadVerifier(int fd) {
    std::string line;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10000) != 1) return std::nullopt;
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || line.size() > protocol::kMaxLine) return std::nullopt;
        if (c == '\n') break;
        line.push_back(c);
    }
    const std::optional<protocol::PromptInstruction> first = protocol::ParsePromptInstruction(line);
    if (!first || first->kind != protocol::PromptInstruction::Verifier) return std::nullopt;
    return QByteArray(first->verifier.data(), static_cast<qsizetype>(first->verifier.size()));
}

}  // namespace

void HardenPromptProcess() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    // No accessibility bus: the typed password must not be broadcast.
    qunsetenv("AT_SPI_BUS_ADDRESS");
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    QAccessible::installUpdateHandler([](QAccessibleEvent*) {});
}

int RunPromptRole(const LockChild& child, Settings& settings) {
    // Only the verifier the locker read before any child ran counts: cl.ini may have been
    // rewritten since by a child of the lock.
    const std::optional<QByteArray> verifier = ReadVerifier(child.inputFd);
    if (!verifier) {
        ReportToLocker(child.reportFd, protocol::FormatResult(protocol::PromptResult::Cancelled));
        return 1;
    }
    SharedState shared;
    QtCursorDisplay cursor;
    EnterPassPrompt prompt(settings, shared, cursor, nullptr);
    PromptDriver driver(child);
    prompt.SetBeforeOpen([&driver](QDialog& dialog) { driver.Place(dialog); });
    const std::optional<PasswordResult> result = prompt.AskPassword(*verifier);
    if (result == PasswordResult::Correct) {
        return ReportToLocker(child.reportFd, protocol::FormatResult(protocol::PromptResult::Correct)) ? 0 : 1;
    }
    if (result == PasswordResult::Wrong) {
        // Said at once: the locker's delay before the next try runs from the check.
        ReportToLocker(child.reportFd, protocol::FormatResult(protocol::PromptResult::Wrong));
        prompt.ShowIncorrectPassword();
        return 1;
    }
    ReportToLocker(child.reportFd, protocol::FormatResult(protocol::PromptResult::Cancelled));
    return 1;
}

int RunMessageRole(const LockChild& child) {
    if (!child.message) return 1;
    // The text is the program's own: the locker names only the message and its names.
    const StopMessage message{child.message->number, QString::fromStdString(child.message->group),
                              QString::fromStdString(child.message->clip)};
    QtMessageBoxes boxes;
    boxes.Show(nullptr, MessageIcon::Stop, MessageButtons::Ok, kPlayerTitle, StopMessageText(message));
    return 0;
}

}  // namespace cl
