#pragma once
// The screen locker's password prompt (cinelume-prompt prompt): frmEnterPass, and frmError
// after a wrong password, each in a frame of its own inside the locker's stage, driven by the
// lines on the input pipe and reporting on the report pipe (locker/protocol.h):
//
//   verifier HEX  (first)  -> frmEnterPass is made against it, placed, drawn once off the
//                             screen, and "ready" is reported; no window is mapped yet
//   show                   -> the dialog is mapped; "window 0x<id>" (its frame)
//   input lines            -> events of the dialog on the screen; those that come before it
//                             shows wait for it
//   the dialog closes      -> "result 1|2|3"; after 3 frmError shows ("window 0x<id>")
//
// The password is checked against the verifier the locker gave; nothing reads or writes
// "cl.ini". A first line that is not a verifier, or an input pipe that ends before the dialog
// shows, ends the prompt with status 1 and no result. The exit status is 0 only after
// "result 1" was written whole.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include "prompt/prompt_driver.h"
#include "store/display.h"

class QWindow;

namespace cl {

class CursorDisplay;
class DialogFrame;

struct PromptPipes {
    unsigned long stage = 0;  // the locker's window the dialogs go into
    int reportFd = -1;
    int inputFd = -1;
};

class PromptSession : public QObject {
public:
    PromptSession(const PromptPipes& pipes, CursorDisplay& cursor);
    ~PromptSession() override;

    // Runs until the prompt has ended; returns its exit status.
    int Run();

private:
    enum class Step { Verifier, Ready, Asking, Notice, Done };

    void ReadInput();
    void HandleLine(const QByteArray& line);
    void Prepare(QByteArray stored);
    void ShowEnterPass();
    void EnterPassClosed();
    void ShowNotice();
    void Place(DialogFrame& frame);
    void Map(DialogFrame& frame);
    void Finish(int status);

    PromptPipes pipes_;
    CursorDisplay& cursor_;
    SharedState shared_;
    QSocketNotifier notifier_;
    QByteArray pending_;
    PromptDriver driver_;
    QWindow* stage_ = nullptr;
    QPointer<DialogFrame> enterPass_;
    QPointer<DialogFrame> notice_;
    Step step_ = Step::Verifier;
    int status_ = 1;
};

}  // namespace cl
