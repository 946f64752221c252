#pragma once
// A child of the screen locker (cinelume-lock): what the locker asks it to be, and the lines it
// reports back. The locker holds the grabs and the black cover; its children draw into the
// "stage" window it gives them (CINELUME_WINDOW) and report on a pipe (CINELUME_REPORT_FD):
//   video    plays the clips; a stop message it cannot show goes back as "held PAYLOAD"
//   prompt   asks for the password from the input the locker forwards (CINELUME_INPUT_FD) and
//            reports "window 0x<id>" for each dialog it maps and "result 1|2|3"
//   message  shows the held stop message (CINELUME_MESSAGE) after the right password

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <optional>

namespace cl {

enum class LockRole { None, Video, Prompt, Message };

struct LockChild {
    LockRole role = LockRole::None;
    quint32 stage = 0;     // the window to draw in
    int reportFd = -1;
    int inputFd = -1;      // the prompt's only
    QByteArray message;    // the message's only: a held payload
};

// The role the environment gives; LockRole::None when it names none, or names one without
// what that role needs (then it runs as an ordinary program would).
LockChild LockChildFromEnvironment();

// A stop message as one line of a report and back: title and text, percent-encoded.
QByteArray HeldPayload(const QString& title, const QString& text);
std::optional<std::pair<QString, QString>> ParseHeldPayload(const QByteArray& payload);

// Writes one line (a newline is added) to the locker; false when it could not be written.
bool ReportToLocker(int fd, const QByteArray& line);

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
// Parses "key press|release KEYCODE STATE KEYSYM HEX", "button press|release N X Y" and
// "motion X Y"; nothing for any other line.
std::optional<ForwardedInput> ParseForwardedInput(const QByteArray& line);

}  // namespace cl
