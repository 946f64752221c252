#pragma once
// The black window of the 240-line full-screen mode: frameless, on top, covering the primary
// screen, pointer hidden. A mouse click, Escape or the space bar asks to stop the clip; any
// other input does nothing.

#include <QWidget>

namespace cl {

class FullscreenWindow : public QWidget {
    Q_OBJECT
public:
    FullscreenWindow();

    // Covers the primary screen, raised and active.
    void ShowOverScreen();
    // Takes the primary screen's geometry, shown or not.
    void CoverScreen();

signals:
    void StopRequested();
    // Any key press or click, the stop inputs included: between two clips the window stays up
    // and input on it belongs to the screen under it.
    void Input();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The window the device draws into when it has no display window: the clip's size, centred
// on the primary screen.
class OwnVideoWindow : public QWidget {
    Q_OBJECT
public:
    OwnVideoWindow();
    void ShowCentred(QSize frameSize);
    void SetCentred(QSize frameSize);  // the geometry alone
};

}  // namespace cl
