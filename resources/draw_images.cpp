// Draws the bitmaps of the setup window: the 32 x 32 film-strip icon and the 100 x 75 maker
// logo. Run once after changing a drawing; the PNGs it writes are kept in the tree:
//   g++ -std=c++20 -fPIC draw_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_images
//   QT_QPA_PLATFORM=offscreen /tmp/draw_images .
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage FilmStrip() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The strip runs top to bottom, slightly narrower than the icon.
    p.fillRect(QRect(5, 0, 22, 32), QColor(24, 24, 24));
    // Sprocket holes on both edges.
    for (int y = 1; y < 32; y += 5) {
        p.fillRect(QRect(7, y, 3, 3), QColor(230, 230, 230));
        p.fillRect(QRect(22, y, 3, 3), QColor(230, 230, 230));
    }
    // Two frames of a picture: sky over a sunlit hill.
    for (int top : {2, 17}) {
        const QRect frame(11, top, 10, 13);
        p.fillRect(frame, QColor(90, 160, 230));
        p.fillRect(QRect(11, top + 8, 10, 5), QColor(60, 150, 60));
        p.fillRect(QRect(17, top + 2, 3, 3), QColor(255, 220, 0));
    }
    return image;
}

QImage Logo() {
    QImage image(100, 75, QImage::Format_ARGB32);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // A ring with a tail: the maker's "Q".
    p.setPen(QPen(QColor(0, 0, 128), 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(33, 4, 34, 34));
    p.setPen(QPen(QColor(192, 0, 0), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(54, 28), QPointF(68, 42));
    // A play triangle in the ring.
    QPainterPath play;
    play.moveTo(45, 14);
    play.lineTo(45, 28);
    play.lineTo(57, 21);
    play.closeSubpath();
    p.fillPath(play, QColor(0, 0, 128));
    // The name under it.
    QFont name(QStringLiteral("Liberation Serif"));
    name.setPixelSize(13);
    name.setBold(true);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setFont(name);
    p.setPen(QColor(0, 0, 128));
    p.drawText(QRect(0, 45, 100, 16), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("QUELLMARK"));
    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(9);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(sub);
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRect(0, 61, 100, 12), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("SOFTWARE"));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool ok = FilmStrip().save(dir + QStringLiteral("/filmstrip.png")) &&
                    Logo().save(dir + QStringLiteral("/quellmark_logo.png"));
    return ok ? 0 : 1;
}
