#pragma once
// Design sizes are in twips (1440 to the inch); windows convert them through the screen's
// logical DPI, so that they keep their physical size on any screen.

#include <QFont>
#include <QRect>

class QWidget;

namespace cl {

int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
QRect TwipsRect(double left, double top, double width, double height);
QSize TwipsSize(double width, double height);

// Moves window so that it is centred on its screen (the primary screen when it has none
// yet), or a child widget so that it is centred in its parent; its size does not change.
void CenterForm(QWidget* window);

// "MS Sans Serif" is the desktop's sans-serif font, "Times New Roman" is Liberation Serif.
QFont MsSansSerif(double pointSize);
QFont TimesNewRoman(double pointSize);

}  // namespace cl
