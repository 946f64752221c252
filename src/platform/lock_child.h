#pragma once
// A child of the screen locker (cinelume-lock): what the locker asks it to be, and the lines it
// reports back. The locker holds the grabs and the black cover; its children draw into the
// "stage" window it gives them (CINELUME_WINDOW) and report on a pipe (CINELUME_REPORT_FD):
//   video    plays the clips; a stop message it cannot show goes back as "held M<n> CLIPHEX"
//   prompt   asks for the password from the input the locker forwards (CINELUME_INPUT_FD) and
//            reports "window 0x<id>" for each dialog it maps and "result 1|2|3"
//   message  shows the held stop message (CINELUME_MESSAGE) after the right password
// The lines themselves are locker/protocol.h's; this is their Qt side.

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <optional>

#include "locker/protocol.h"

namespace cl {

enum class LockRole { None, Video, Prompt, Message };

struct LockChild {
    LockRole role = LockRole::None;
    quint32 stage = 0;     // the window to draw in
    int reportFd = -1;
    int inputFd = -1;      // the prompt's only
    std::optional<protocol::StopMessage> message;  // the message's only
};

// The role the environment gives; LockRole::None when it names none, or names one without
// what that role needs (then it runs as an ordinary program would).
LockChild LockChildFromEnvironment();

// Writes one line as protocol.h formats it (with its newline) to the locker; false when it
// could not be written whole.
bool ReportToLocker(int fd, const std::string& line);

// An input event as the locker forwards it to the prompt.
struct ForwardedInput {
    enum Kind { Key, Button, Motion } kind = Key;
    bool press = false;
    quint32 keycode = 0;
    quint32 state = 0;   // X modifier and button mask
    quint32 keysym = 0;
    QString text;        // what the key types ("" for none)
    int button = 0;
    QPoint position;     // in the stage
};
// An input line of the locker's (protocol.h) as Qt values; nothing for any other line.
std::optional<ForwardedInput> ParseForwardedInput(const QByteArray& line);

}  // namespace cl
