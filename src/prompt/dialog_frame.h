#pragma once
// The frame a window manager would draw around a password dialog, drawn by the prompt itself:
// inside the screen locker's cover no window manager runs, and the dialogs are still to show
// their caption bar reading the dialog's caption and their fixed double border. The look is
// that of the same dialogs on a desktop under openbox's default theme (a blue caption bar with
// its title in bold white, centred, no buttons), with the border drawn as two lines.
//
// The frame is a top-level widget of its own that holds the dialog as a plain child widget in
// its client area; the frame's window is what goes into the locker's stage. Nothing else of the
// dialog changes: its controls, its size and its own events are the dialog's.

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace cl {

class DialogFrame : public QWidget {
public:
    static constexpr int kBorder = 3;    // outer line, a light line, inner line
    static constexpr int kCaption = 19;  // the caption bar, its bottom line included
    // Where the dialog's client area starts inside the frame.
    static constexpr int kClientLeft = kBorder;
    static constexpr int kClientTop = 1 + kCaption + kBorder - 1;

    // Takes dialog in (it becomes a child of the frame; the frame deletes it with itself).
    explicit DialogFrame(QDialog& dialog);

    QDialog* Dialog() const { return dialog_; }
    QRect ClientRect() const;
    QRect CaptionRect() const;  // the bar without the outer line

    // Its place in the window it is put into (the locker's stage). Kept here: Qt's idea of a
    // window's position inside a foreign window is not to be trusted.
    void SetPlaceInStage(QPoint place);
    QPoint PlaceInStage() const { return place_; }

protected:
    // A close of the frame's window (a client's WM_DELETE_WINDOW) closes the dialog on the
    // screen, as it would close a dialog framed by a window manager; before it shows, nothing.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QDialog> dialog_;
    QPoint place_;
};

}  // namespace cl
