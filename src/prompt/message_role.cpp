/*
 * Parses the held message's value, has StopMessageText word it from the number, group and clip,
 * and shows the result in a stop box.
 */
#include "prompt/message_role.h"

#include "locker/protocol.h"
#include "platform/message_boxes.h"
#include "player/sequencer.h"
#include "store/display.h"

namespace cl {

std::optional<QString> HeldMessageText(const QByteArray& value) {
    const std::optional<protocol::StopMessage> message =
        protocol::ParseMessage(std::string_view(value.constData(), static_cast<size_t>(value.size())));
    if (!message) return std::nullopt;
    const QString text = StopMessageText(
        {message->number, QString::fromStdString(message->group), QString::fromStdString(message->clip)});
    // A value can parse and still have no text; it then counts as malformed, so RunMessageRole
    // shows no empty box.
    if (text.isEmpty()) return std::nullopt;
    return text;
}

int RunMessageRole(const QByteArray& value, MessageBoxes& boxes) {
    const std::optional<QString> text = HeldMessageText(value);
    if (!text) return 1;
    boxes.Show(nullptr, MessageIcon::Stop, MessageButtons::Ok, kPlayerTitle, *text);
    return 0;
}

}  // namespace cl
