/*
 * Replays forwarded input as Qt key and mouse events on the widgets of one dialog. Deliver either
 * queues an input or sends it on by kind, depending on whether a visible dialog is attached.
 * Attach drains the queue through Deliver, so the dialog must already be visible when it is
 * called. Events are handled before sendEvent returns, so a single key can close the dialog in the
 * middle of a drain.
 */
#include "prompt/prompt_driver.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

#include "prompt/dialog_frame.h"

namespace cl {
namespace {

// Once the queue is full, new input is dropped and the earliest is kept, in order.
constexpr std::size_t kMostWaiting = 256;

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
    // Qt's letter keys have the codes of the capitals: "a" and "A" both give 0x41, Qt::Key_A. The
    // event's text still carries the case.
    if (text.size() == 1) return text.at(0).toUpper().unicode();
    return Qt::Key_unknown;
}

Qt::KeyboardModifiers ModifiersFor(quint32 state) {
    Qt::KeyboardModifiers modifiers;
    // Bits of the X state mask. 0x5 gives Shift and Control; Caps Lock (0x2) sets no modifier.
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
    // Other buttons, such as the wheel's 4 and 5, end here, and DeliverButton ignores them.
    default: return Qt::NoButton;
    }
}

}  // namespace

void PromptDriver::Attach(DialogFrame& frame) {
    frame_ = &frame;
    // A button held when the previous dialog closed must not count as held in this one.
    buttons_ = Qt::NoButton;
    // The locker keeps the X focus: Qt is told which window the keys are for.
    QApplication::setActiveWindow(&frame);
    // Checked anew for each input, since the last one may have closed the dialog. Without the
    // test, Deliver would put the input back in the queue and this loop would not end.
    while (!waiting_.empty() && frame_ != nullptr && frame_->Dialog() != nullptr && frame_->Dialog()->isVisible()) {
        ForwardedInput input = waiting_.front();
        // Removed before delivery, so a handler that re-enters the driver does not meet it again.
        // It also ends the queue's share in the text, which the fill below would otherwise leave
        // intact by writing to a copy.
        waiting_.pop_front();
        Deliver(input);
        input.text.fill(QChar(0));
    }
}

void PromptDriver::Detach() { frame_ = nullptr; }

void PromptDriver::Deliver(const ForwardedInput& input) {
    QDialog* dialog = frame_ != nullptr ? frame_->Dialog() : nullptr;
    if (dialog == nullptr || !dialog->isVisible()) {
        if (waiting_.size() < kMostWaiting) waiting_.push_back(input);
        return;
    }
    if (input.kind == ForwardedInput::Key) DeliverKey(input);
    if (input.kind == ForwardedInput::Button) DeliverButton(input);
}

void PromptDriver::DeliverKey(const ForwardedInput& input) {
    QDialog* dialog = frame_->Dialog();
    // The dialog itself takes the key when none of its controls has the focus.
    QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
    QKeyEvent event(input.press ? QEvent::KeyPress : QEvent::KeyRelease, QtKeyFor(input.keysym, input.text),
                    ModifiersFor(input.state), input.keycode, input.keysym, input.state, input.text);
    QCoreApplication::sendEvent(target, &event);
}

void PromptDriver::DeliverButton(const ForwardedInput& input) {
    const Qt::MouseButton button = QtButtonFor(input.button);
    if (button == Qt::NoButton) return;
    QDialog* dialog = frame_->Dialog();
    // Stage coordinates; the frame is a window of the stage. The caption and the border take
    // no click, as they would take none of the dialog's under a window manager either.
    const QPoint inFrame = input.position - frame_->PlaceInStage();
    QWidget* target = frame_->childAt(inFrame);
    // childAt gives the innermost widget, or null over the caption and border, which the frame
    // paints itself.
    if (target == nullptr || (target != dialog && !dialog->isAncestorOf(target))) return;
    const QPointF local = target->mapFrom(frame_.data(), inFrame);
    // Qt expects the buttons held after the event: a press includes its own button, a release does
    // not. With left held, pressing right gives both; releasing left then gives right alone.
    buttons_ = input.press ? buttons_ | button : buttons_ & ~button;
    QMouseEvent event(input.press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local,
                      QPointF(input.position), button, buttons_, ModifiersFor(input.state));
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace cl
