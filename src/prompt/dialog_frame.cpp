#include "prompt/dialog_frame.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

namespace cl {
namespace {

// Openbox's default theme for an active window.
const QColor kFrameLine(0x58, 0x5a, 0x5d);
const QColor kCaptionHighlight(0xad, 0xd3, 0xff);
const QColor kCaptionTop(0x98, 0xb9, 0xe2);
const QColor kCaptionBottom(0x7a, 0x9f, 0xce);
const QColor kCaptionSeparator(0x4e, 0x76, 0xa8);
const QColor kCaptionText(0xff, 0xff, 0xff);
const QColor kCaptionShadow(0, 0, 0, 77);

QFont CaptionFont(const QFont& base) {
    QFont font(base);
    font.setFamily(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8);
    font.setBold(true);
    return font;
}

}  // namespace

DialogFrame::DialogFrame(QDialog& dialog)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), dialog_(&dialog) {
    setObjectName(QStringLiteral("DialogFrame"));
    dialog.setParent(this, Qt::Widget);
    dialog.move(kClientLeft, kClientTop);
    // The frame is as fixed as the dialog it holds.
    setFixedSize(dialog.width() + 2 * kBorder, kClientTop + dialog.height() + kBorder);
    dialog.installEventFilter(this);
}

QRect DialogFrame::ClientRect() const {
    return QRect(kClientLeft, kClientTop, width() - 2 * kBorder, height() - kClientTop - kBorder);
}

void DialogFrame::SetPlaceInStage(QPoint place) {
    place_ = place;
    move(place);
}

QRect DialogFrame::CaptionRect() const { return QRect(1, 1, width() - 2, kCaption); }

void DialogFrame::closeEvent(QCloseEvent* event) {
    event->ignore();
    // Not shown yet (made ahead of time): there is nothing to close, and the dialog must still
    // show when it is asked for.
    if (dialog_ != nullptr && isVisible()) dialog_->close();
}

bool DialogFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dialog_) {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
            // The frame's window carries the caption too, for whoever lists windows by name.
            setWindowTitle(dialog_->windowTitle());
            update(CaptionRect());
            break;
        // The dialog centres itself in what holds it as it opens; in the frame, its place is fixed.
        case QEvent::Move:
            if (dialog_->pos() != QPoint(kClientLeft, kClientTop)) dialog_->move(kClientLeft, kClientTop);
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DialogFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), palette().color(QPalette::Window));

    // The double border: the outer line around everything, a light line and an inner line
    // around the client area below the caption.
    painter.setPen(kFrameLine);
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(1, kClientTop - 2, w - 3, h - kClientTop);
    painter.setPen(kFrameLine);
    painter.drawRect(2, kClientTop - 1, w - 5, h - kClientTop - 2);

    // The caption bar: a highlight row, the gradient, the separator row.
    const QRect caption = CaptionRect();
    painter.fillRect(caption.left(), caption.top(), caption.width(), 1, kCaptionHighlight);
    QLinearGradient gradient(0, caption.top() + 1, 0, caption.bottom() - 1);
    gradient.setColorAt(0, kCaptionTop);
    gradient.setColorAt(1, kCaptionBottom);
    painter.fillRect(caption.left(), caption.top() + 1, caption.width(), caption.height() - 2, gradient);
    painter.fillRect(caption.left(), caption.bottom(), caption.width(), 1, kCaptionSeparator);

    const QString title = dialog_ != nullptr ? dialog_->windowTitle() : QString();
    if (title.isEmpty()) return;
    painter.setFont(CaptionFont(font()));
    const QRect text = caption.adjusted(3, 1, -3, -1);
    painter.setPen(kCaptionShadow);
    painter.drawText(text.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, title);
    painter.setPen(kCaptionText);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, title);
}

}  // namespace cl
