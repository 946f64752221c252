#pragma once
// The native surface libmpv draws into, and the device's own windows around it.
//
// MpvVideoSurface is a native child widget that moves between the display window, the
// device's own window and the full-screen window. Inside it sits a plain native QWindow
// whose X window id is libmpv's `wid`. That inner window is mapped once, before libmpv
// creates its video output, and never unmapped: libmpv watches map events of its parent
// window and takes a late one for its own (then shows no picture). Moving and hiding the
// outer widget only maps and unmaps the outer X window, which libmpv does not watch.
// Pointer input over the picture reaches the widgets under it as if it were not there.

#include <QWidget>
#include <functional>

class QWindow;

namespace cl {

class MpvVideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit MpvVideoSurface(QWidget* parent);
    ~MpvVideoSurface() override;

    // The X window id for libmpv's `wid`; the window is mapped when this returns.
    qint64 DrawableId() const;
    // That window's size in device pixels, the size libmpv draws at once it has followed it.
    QSize DrawableSize() const;

    // Called first thing in the destructor, while every X window still exists: the device
    // ends libmpv here when the display window that holds the surface is destroyed.
    void SetDestroyingHandler(std::function<void()> handler) { destroying_ = std::move(handler); }

    // Moves the surface into host (never nullptr), filling it and following its size, without
    // ever hiding the inner window.
    void PlaceInto(QWidget* host);
    QWidget* Host() const { return host_; }
    // Cropped, the surface covers only the part of its host inside the host's window: a picture
    // at its own size that is larger than the screen costs no drawing where nobody sees it.
    void SetCropToWindow(bool crop);
    // Where the surface goes in host (the whole of it, or the part inside its window).
    QRect GeometryIn(const QWidget* host) const;
    // Takes size now, shown or not: the window libmpv draws into has it when this returns (Qt
    // tells a hidden widget of its new size only once it shows, and libmpv's window would
    // show at the old size until libmpv has followed).
    void ResizeNow(QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The surface's geometry, and the inner window's size with it at once.
    void SetArea(const QRect& area);

    QWindow* inner_ = nullptr;
    QWidget* host_ = nullptr;
    bool crop_ = false;
    std::function<void()> destroying_;
};

}  // namespace cl
