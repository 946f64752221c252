#pragma once
// Topmost and system-modal for the password dialogs of the one gate inside this program, the
// Wayland saver's (on X11 the locker holds the grabs and its prompt draws the dialogs in its
// stage: those take nothing themselves).
//
// Topmost is a stays-on-top window (Qt::WindowStaysOnTopHint, set by the dialog) raised and
// activated when it shows. No Wayland client can grab, and a compositor need not give a dialog
// opened over a full-screen window the keyboard (sway keeps it on the full-screen window): the
// dialog belongs to the window that has the keyboard (its transient parent), or is drawn
// inside that window (ShowInsideWindow), and the saver asks the compositor to hold its key
// bindings back.

#include <QObject>

class QDialog;
class QWidget;

namespace cl {

// Makes dialog a child of host, drawn centred inside it above everything else there, with the
// colours of a dialog rather than host's. Keys host gets go to the dialog's focused control.
// Call it before the dialog shows; it is destroyed with host.
void ShowInsideWindow(QDialog& dialog, QWidget* host);

class SystemModalPlacement : public QObject {
    Q_OBJECT
public:
    // Watches dialog's show events; dialog owns this object.
    explicit SystemModalPlacement(QWidget* dialog);

    // The dialog is placed by another process (the locker's stage): nothing is done on show.
    void Disable();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Shown();
    void ShowOverFocusWindow();

    QWidget* dialog_;
    bool disabled_ = false;
};

}  // namespace cl
