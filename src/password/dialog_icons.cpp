/*
 * Paints the dialogs' two icons with QPainter, each on its own transparent square, in coordinates
 * fixed for a side of 32.
 */
#include "password/dialog_icons.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>
#include <cmath>

namespace cl {
namespace {

constexpr int kIconSize = 32;

QPixmap BlankIcon() {
    QPixmap pixmap(kIconSize, kIconSize);
    // A new QPixmap has undefined contents, so the area around the shapes must be cleared.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

QPixmap ExclamationIcon() {
    QPixmap pixmap = BlankIcon();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(QColor(255, 221, 0));
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The bar tapers from 5.6 wide to 2.6, centred like the dot on x = 16.
    p.drawPolygon(QPolygonF({QPointF(13.2, 6), QPointF(18.8, 6), QPointF(17.3, 20.5),
                             QPointF(14.7, 20.5)}));
    p.drawEllipse(QRectF(13.5, 22.5, 5, 5));
    return pixmap;
}

QPixmap StopSignIcon() {
    QPixmap pixmap = BlankIcon();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF octagon;
    const double r = 15.5;
    for (int i = 0; i < 8; ++i) {
        // The 22.5 degree offset gives flat top and side edges: corner 0 lies near (30.3, 21.9).
        const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
        octagon << QPointF(16 + r * std::cos(a), 16 + r * std::sin(a));
    }
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(204, 0, 0));
    p.drawPolygon(octagon);
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    // A pixel size keeps the word within the octagon whatever the screen's resolution.
    font.setPixelSize(9);
    font.setStretch(QFont::SemiCondensed);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, kIconSize, kIconSize), Qt::AlignCenter, QStringLiteral("STOP"));
    return pixmap;
}

}  // namespace cl
