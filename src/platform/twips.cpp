/*
 * Converts twips to whole pixels at the primary screen's logical DPI, separately for each axis,
 * and centres windows and builds fonts for forms. The DPI is read at each call, so results follow
 * the current primary screen.
 */
#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "store/display.h"

namespace cl {
namespace {

constexpr double kTwipsPerInch = 1440.0;

QScreen* PrimaryScreen() { return QGuiApplication::primaryScreen(); }

double LogicalDpiX() {
    QScreen* screen = PrimaryScreen();
    // Without a screen, 96 DPI applies: 1440 twips are then 96 pixels.
    return screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
}

double LogicalDpiY() {
    QScreen* screen = PrimaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

}  // namespace

int TwipsToPixelsX(double twips) { return static_cast<int>(std::lround(twips * LogicalDpiX() / kTwipsPerInch)); }

int TwipsToPixelsY(double twips) { return static_cast<int>(std::lround(twips * LogicalDpiY() / kTwipsPerInch)); }

QRect TwipsRect(double left, double top, double width, double height) {
    // Each value is rounded on its own, so edges can shift by a pixel: at 96 DPI, left 100 and
    // width 100 give 7 + 7 = 14, while 200 twips give 13.
    return QRect(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width), TwipsToPixelsY(height));
}

QSize TwipsSize(double width, double height) { return QSize(TwipsToPixelsX(width), TwipsToPixelsY(height)); }

void CenterForm(QWidget* window) {
    QRect area;
    if (!window->isWindow()) {
        // Drawn inside another window: centred in it.
        if (window->parentWidget() == nullptr) return;
        area = window->parentWidget()->rect();
    } else {
        QScreen* screen = window->screen() != nullptr ? window->screen() : PrimaryScreen();
        if (screen == nullptr) return;
        area = screen->geometry();
    }
    // The frame counts only for a visible window, since its size is not reliably known before
    // that.
    const QSize size = window->isWindow() && window->frameGeometry().size().isValid() && window->isVisible()
                           ? window->frameGeometry().size()
                           : window->size();
    const QPointF corner = CenteredPosition(QSizeF(area.size()), QSizeF(size));
    // The area's corner matters on a screen that does not start at 0,0. Floor takes a negative
    // corner outward: -0.5 becomes -1, where the cast alone gives 0.
    window->move(area.topLeft() + QPoint(static_cast<int>(std::floor(corner.x())),
                                         static_cast<int>(std::floor(corner.y()))));
}

QFont MsSansSerif(double pointSize) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

QFont TimesNewRoman(double pointSize) {
    QFont font(QStringLiteral("Liberation Serif"));
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(pointSize);
    return font;
}

}  // namespace cl
