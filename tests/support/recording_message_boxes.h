#pragma once
// Message boxes that record what was shown and answer from a queue (the default button when it
// is empty: Ok, or No for a Yes/No question).

#include <QList>
#include <QString>
#include <deque>
#include <functional>

#include "platform/message_boxes.h"

namespace cl::test {

struct ShownMessage {
    MessageIcon icon;
    MessageButtons buttons;
    QString title;
    QString text;
};

class RecordingMessageBoxes : public MessageBoxes {
public:
    MessageAnswer Show(WindowHandle*, MessageIcon icon, MessageButtons buttons, const QString& title,
                       const QString& text) override {
        shown.append({icon, buttons, title, text});
        if (onShow) onShow();
        if (answers.empty()) return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Beep() override { ++beeps; }

    void SetNextAnswer(MessageAnswer answer) { answers.push_back(answer); }

    QList<ShownMessage> shown;
    std::deque<MessageAnswer> answers;
    int beeps = 0;
    std::function<void()> onShow;  // runs while the box is "open"
};

}  // namespace cl::test
