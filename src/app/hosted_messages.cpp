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
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), shownText.toLocal8Bit().constData());
    std::fflush(stderr);
    if (window_ == nullptr) return MessageAnswer::Ok;
    window_->ShowMessageText(shownText);
    QEventLoop loop;
    QObject::connect(window_, &FrmVideo::Closed, &loop, &QEventLoop::quit);
    loop.exec();
    return MessageAnswer::Ok;
}

MessageAnswer HeldMessages::Show(WindowHandle*, MessageIcon, MessageButtons, const QString& title,
                                 const QString& text) {
    ReportToLocker(reportFd_, "held " + HeldPayload(title, text));
    return MessageAnswer::Ok;
}

}  // namespace cl
