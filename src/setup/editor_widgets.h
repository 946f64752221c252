#pragma once
// Small controls of the playlist editors: the rectangle that frames a numbered box, the
// media bar of the preview (its Prev, Play and Stop buttons) and the copy wait notice.

#include <QColor>
#include <QWidget>

class QToolButton;

namespace cl {

// An outline rectangle drawn behind the controls it frames; takes no input.
class ShapeFrame : public QWidget {
    Q_OBJECT
public:
    ShapeFrame(QColor color, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

// The multimedia control MMControl1 with only its Prev, Play and Stop buttons.
class MediaBar : public QWidget {
    Q_OBJECT
public:
    explicit MediaBar(QWidget* parent);
    QToolButton* Prev() const { return prev_; }
    QToolButton* Play() const { return play_; }
    QToolButton* Stop() const { return stop_; }

signals:
    void PrevClicked();
    void PlayClicked();
    void StopClicked();

private:
    QToolButton* prev_;
    QToolButton* play_;
    QToolButton* stop_;
};

// "Please wait while video is copied to your hard drive." in a white field with a grey frame.
class WaitNotice : public QWidget {
    Q_OBJECT
public:
    explicit WaitNotice(QWidget* parent);
    static const QStringList& Lines();

protected:
    void paintEvent(QPaintEvent* event) override;
};

inline const QColor kEditorBlue{0, 0, 192};
inline const QColor kEditorGrey{192, 192, 192};

}  // namespace cl
