#pragma once
// The widget the render-API device shows its frames in: a plain child of the window the
// picture shows in, covering exactly the picture's rectangle, drawing the last frame it was
// given and nothing else. Pointer input passes through it to the window under it.

#include <QImage>
#include <QWidget>

namespace cl {

class VideoCanvas : public QWidget {
    Q_OBJECT
public:
    VideoCanvas();

    // Shows frame at rect of host, moving there when elsewhere; a frame smaller than rect is
    // enlarged pixel by pixel, without smoothing.
    void ShowFrame(QWidget* host, const QRect& rect, const QImage& frame);
    // Hides the canvas and lets go of its frame.
    void Clear();
    QWidget* Host() const { return parentWidget(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};

}  // namespace cl
