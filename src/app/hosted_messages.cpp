/*
 * Two ways to deliver a message where no box can be answered: one prints it and holds its caller
 * in a nested event loop, the other writes one line to a descriptor and returns at once.
 */
#include "app/hosted_messages.h"

#include <QEventLoop>
#include <cstdio>

#include "app/frm_video.h"
#include "platform/lock_child.h"
#include "platform/qt_message_boxes.h"

namespace cl {

MessageAnswer HostedMessages::Show(WindowHandle*, MessageIcon, MessageButtons, const QString& title,
                                   const QString& text) {
    shown_ = true;
    const QString shownText = NormalizeMessageLineBreaks(text);
    // Printed before the window check, so a run with no window still leaves its message on
    // standard error.
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), shownText.toLocal8Bit().constData());
    std::fflush(stderr);
    if (window_ == nullptr) return MessageAnswer::Ok;
    window_->ShowMessageText(shownText);
    QEventLoop loop;
    QObject::connect(window_, &FrmVideo::Closed, &loop, &QEventLoop::quit);
    loop.exec();
    return MessageAnswer::Ok;
}

MessageAnswer HeldMessages::ShowStop(WindowHandle*, const QString&, const QString&, const StopMessage& message) {
    const QByteArray clip = message.clip.toUtf8();
    // The view borrows the bytes of clip, which therefore has to be a named local that outlives
    // this call.
    std::optional<std::string> line = protocol::FormatHeld(message.number, std::string_view(clip.constData(), clip.size()));
    // A clip name the line cannot carry is left out: the message is still the right one.
    if (!line) line = protocol::FormatHeld(message.number, {});
    if (line) ReportToLocker(reportFd_, *line);
    return MessageAnswer::Ok;
}

}  // namespace cl
