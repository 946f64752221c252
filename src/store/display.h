#pragma once
// Shared helpers: product texts, the module-wide state of a run, display settings and the
// centring rule of every dialog.

#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace cl {

inline const QString kProductName = QStringLiteral("Cinelume");
inline const QString kPlayerTitle = QStringLiteral("Cinelume Screen Saver");
inline const QString kDisplayWindow = QStringLiteral("Window");
inline const QString kDisplayFullscreen = QStringLiteral("240 Line Fullscreen");

// State shared by the windows of one process.
struct SharedState {
    qint16 previewFlag = 0;   // 1 while the setup window's preview has the player open
    QPoint cursorBaseline;    // screen pixels; any difference ends the saver
    // The run asks for the password itself: a saver run on Wayland, where no locker exists. On
    // X11 the locker is the gate, and a host's window or a preview has none of its own.
    bool gatesHere = false;
};

class Settings;

// The top-left corner that centres a window of the given size on a screen of the given size
// (both in the same unit); halves are taken in floating point, no rounding.
QPointF CenteredPosition(QSizeF screen, QSizeF window);

// The three fixed playback options of the video driver, written when the setup window opens.
void WriteFixedDriverOptions(const Settings& settings);

}  // namespace cl
