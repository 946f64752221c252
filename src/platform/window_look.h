#pragma once
// Small pieces every window of the program builds its controls with.

#include <QPalette>
#include <QRect>
#include <QString>
#include <QWidget>

namespace cl {

// Names a control (its objectName, as the design names it) and places it, in pixels.
template <typename Control>
Control* PlaceControl(Control* control, const QString& name, const QRect& pixels) {
    control->setObjectName(name);
    control->setGeometry(pixels);
    return control;
}

// A black background the widget paints itself (the saver's screen and the video areas).
inline void PaintBlack(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::black);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace cl
