#include "platform/video_canvas.h"

#include <QPainter>
#include <QPaintEvent>

namespace cl {

VideoCanvas::VideoCanvas() {
    setObjectName(QStringLiteral("videoCanvas"));
    // The frame covers every pixel: nothing of the window under it is drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void VideoCanvas::ShowFrame(QWidget* host, const QRect& rect, const QImage& frame) {
    frame_ = frame;
    if (parentWidget() != host) setParent(host);  // hides it
    if (geometry() != rect) setGeometry(rect);    // a move or resize repaints all of it
    if (isHidden()) {
        show();
        raise();
    }
    update();
}

void VideoCanvas::Clear() {
    hide();
    frame_ = QImage();
}

void VideoCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (frame_.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
    } else if (frame_.size() == size()) {
        painter.drawImage(event->rect(), frame_, event->rect());
    } else {
        painter.drawImage(rect(), frame_);
    }
}

}  // namespace cl
