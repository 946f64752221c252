#pragma once
// frmHelp, the general help notes opened from the setup window's "Help &Notes", and the
// drawing pieces that the setup, help and About windows share (rectangles, lines and the
// borderless help paragraphs).

#include <QColor>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace cl {

class MessageBoxes;

inline const QColor kFormGrey(192, 192, 192);
inline const QColor kHeadingBlue(0, 0, 192);

// A point of a design in twips, in pixels.
QPoint TwipsPoint(double x, double y);

// Grey background and the dialog font every window of the setup run uses.
void ApplyFormLook(QWidget* window, const QColor& background = kFormGrey);

// A rectangle drawn under or around other controls; it never takes the mouse or the focus.
class ShapeBox : public QWidget {
public:
    // An invalid fill leaves the inside transparent.
    ShapeBox(QWidget* parent, const QString& name, const QRect& rect, const QColor& border,
             const QColor& fill = QColor());

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor border_;
    QColor fill_;
};

// A one-pixel line between two points of the parent.
class LineShape : public QWidget {
public:
    LineShape(QWidget* parent, const QString& name, QPoint from, QPoint to, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint from_;
    QPoint to_;
    QColor color_;
};

// A multi-line help text on the window's background: no border, word-wrapped, read-only,
// no input and no focus.
QPlainTextEdit* MakeHelpText(QWidget* parent, const QString& name, const QRect& rect,
                             const QString& text, const QColor& color = Qt::black);

class FrmHelp : public QDialog {
    Q_OBJECT
public:
    explicit FrmHelp(MessageBoxes& boxes, QWidget* parent = nullptr);

    // The window has no control box: neither Esc nor the window manager closes it, only
    // "&Return" does.
    void reject() override {}

private:
    void cmdNetwork_Click();

    MessageBoxes& boxes_;
};

}  // namespace cl
