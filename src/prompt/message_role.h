#pragma once
// The held stop message (cinelume-prompt message), shown once the lock has ended: one of the
// player's own messages M1 to M5, named by CINELUME_MESSAGE ("M<n> GROUPHEX CLIPHEX", as
// locker/protocol.h formats it), with the stop icon under the player's title. No text of a
// child reaches the box: the value names only the message and the group and clip it is about.

#include <QByteArray>
#include <QString>
#include <optional>

namespace cl {

class MessageBoxes;

// The text for the value; nothing for a malformed one.
std::optional<QString> HeldMessageText(const QByteArray& value);

// Shows the message and returns 0 once it is answered; shows nothing and returns 1 for a
// malformed value.
int RunMessageRole(const QByteArray& value, MessageBoxes& boxes);

}  // namespace cl
