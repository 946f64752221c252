/*
 * Draws and wires the editors' small custom controls. ShapeFrame and WaitNotice only paint and let
 * mouse events through to whatever lies beneath, while MediaBar lays out three tool buttons and
 * passes their clicks on as its own signals. A window can therefore connect to the bar without
 * knowing its buttons.
 */
#include "setup/editor_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include "platform/twips.h"

namespace cl {

ShapeFrame::ShapeFrame(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void ShapeFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(color_, 1));
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen, drawRect covers one pixel more than the given width and height. On a
    // 100 by 50 widget the rectangle is reduced to 99 by 49, which keeps the right and bottom
    // edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

namespace {

QToolButton* MediaButton(QWidget* parent, const QString& name, QStyle::StandardPixmap icon, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    // The button shows only an icon, so the tip also serves as its name for screen readers.
    button->setAccessibleName(tip);
    // Reachable with Tab, but a click does not take the focus away from the control that has it.
    button->setFocusPolicy(Qt::TabFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setAutoRaise(false);
    return button;
}

}  // namespace

MediaBar::MediaBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MMControl1"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    prev_ = MediaButton(this, QStringLiteral("MMControl1Prev"), QStyle::SP_MediaSkipBackward, tr("Prev"));
    play_ = MediaButton(this, QStringLiteral("MMControl1Play"), QStyle::SP_MediaPlay, tr("Play"));
    stop_ = MediaButton(this, QStringLiteral("MMControl1Stop"), QStyle::SP_MediaStop, tr("Stop"));
    layout->addWidget(prev_);
    layout->addWidget(play_);
    layout->addWidget(stop_);
    connect(prev_, &QToolButton::clicked, this, &MediaBar::PrevClicked);
    connect(play_, &QToolButton::clicked, this, &MediaBar::PlayClicked);
    connect(stop_, &QToolButton::clicked, this, &MediaBar::StopClicked);
}

WaitNotice::WaitNotice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PictureCopy"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // paintEvent fills the whole widget itself, so Qt need not erase the background first. Any
    // change there must keep covering every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

const QStringList& WaitNotice::Lines() {
    static const QStringList lines{QStringLiteral("Please wait while video"), QStringLiteral("is copied to your hard"),
                                   QStringLiteral("drive.")};
    return lines;
}

void WaitNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, QColor(128, 128, 128));
    // The frame is a fortieth of the width but at least 3 pixels: 200 gives 5, while 100 would
    // give 2 and is raised to 3.
    const int frame = std::max(3, all.width() / 40);
    const QRect field = all.adjusted(frame, frame, -frame, -frame);
    painter.fillRect(field, Qt::white);
    painter.setPen(Qt::black);
    QFont font = TimesNewRoman(10);
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().height();
    const int blockHeight = lineHeight * static_cast<int>(Lines().size());
    // Centres the lines as one block: in a field 100 high with lines of 15, the block is 45 and
    // starts 27 below the top.
    int y = field.top() + (field.height() - blockHeight) / 2;
    for (const QString& line : Lines()) {
        painter.drawText(QRect(field.left(), y, field.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

}  // namespace cl
