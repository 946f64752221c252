#pragma once
// Topmost and system-modal for the password dialogs.
//
// Topmost is a stays-on-top window (Qt::WindowStaysOnTopHint, set by the dialog) raised and
// activated when it shows. System-modal is a keyboard and pointer grab by the dialog's window
// while it is shown: taken as soon as the window is exposed, retried every 50 ms while the
// X server refuses it (another client holds a grab), released when the dialog hides.
//
// The grabs are X grabs of the dialog's own window (QWindow), so that keys still go to the
// focused text box and clicks to the button under the pointer. A widget-level grab that
// another window of the program holds (QWidget::grabKeyboard/grabMouse, which would take
// every key and click for itself) is released when the dialog grabs. Nothing is handed back
// on release: the window that held the grab before (the saver window) takes it again itself.
// On Wayland there is no grab to take, and a compositor need not give a dialog opened over a
// full-screen window the keyboard (sway keeps it on the full-screen window): the dialog is drawn
// inside the program's window that has the keyboard instead (ShowInsideWindow).

#include <QObject>
#include <QTimer>

class QDialog;
class QWidget;

namespace cl {

// Makes dialog a child of host, drawn centred inside it above everything else there, with the
// colours of a dialog rather than host's. Keys host gets go to the dialog's focused control.
// Call it before the dialog shows; it is destroyed with host.
void ShowInsideWindow(QDialog& dialog, QWidget* host);

class SystemModalGrab : public QObject {
    Q_OBJECT
public:
    // Watches dialog's show and hide events; dialog owns this object.
    explicit SystemModalGrab(QWidget* dialog);

    // The grab is another process's (the screen locker's, which forwards the input): this
    // dialog takes none.
    void Disable();

    bool KeyboardGrabbed() const { return keyboard_; }
    bool PointerGrabbed() const { return pointer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Shown();
    void ShowOverFocusWindow();
    void TryGrab();
    void Release();

    QWidget* dialog_;
    QTimer retry_;
    bool keyboard_ = false;
    bool pointer_ = false;
    bool disabled_ = false;
};

}  // namespace cl
