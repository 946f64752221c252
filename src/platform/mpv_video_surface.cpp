#include "platform/mpv_video_surface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QWindow>

namespace cl {
namespace {

// The X window libmpv draws into. It hands pointer input to the surface widget, from where
// Qt passes it up to the widgets under the picture, as if the picture were not there.
// (Qt::WindowTransparentForInput is no way to do this: Qt then redirects the mapping of
// child windows, and libmpv's own window would never show.)
class DrawableWindow : public QWindow {
public:
    DrawableWindow(QWindow* parent, QWidget* receiver) : QWindow(parent), receiver_(receiver) {
        setObjectName(QStringLiteral("videoSurfaceWindow"));
        setFlag(Qt::WindowDoesNotAcceptFocus);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { Forward(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Forward(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { Forward(event); }
    void mouseMoveEvent(QMouseEvent* event) override { Forward(event); }
    void wheelEvent(QWheelEvent* event) override {
        QWheelEvent copy(event->position(), event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                         event->buttons(), event->modifiers(), event->phase(), event->inverted());
        event->setAccepted(QCoreApplication::sendEvent(receiver_, &copy) && copy.isAccepted());
    }

private:
    void Forward(QMouseEvent* event) {
        QMouseEvent copy(event->type(), event->position(), event->globalPosition(), event->button(),
                         event->buttons(), event->modifiers(), event->pointingDevice());
        event->setAccepted(QCoreApplication::sendEvent(receiver_, &copy) && copy.isAccepted());
    }

    QWidget* receiver_;
};

}  // namespace

MpvVideoSurface::MpvVideoSurface(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("videoSurface"));
    // Native, but without turning the display window's ancestors native.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Qt drops a button-less move at a widget that does not track the mouse, instead of
    // passing it on: the widgets under the picture would never see the pointer move.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    host_ = parent;
    // Its X window is not clipped by a host that has none of its own: it must never be larger
    // than the host, or it covers the controls around it.
    if (parent) setGeometry(parent->rect());
    winId();  // create the native window now, so the inner window has a parent

    inner_ = new DrawableWindow(windowHandle(), this);
    inner_->setGeometry(0, 0, std::max(1, width()), std::max(1, height()));
    inner_->setVisible(true);  // maps it, whatever the outer widget's state
    // libmpv creates its window inside this one over its own X connection: the X server
    // must have ours before the id is handed over.
    QGuiApplication::sync();
    if (parent) parent->installEventFilter(this);
}

MpvVideoSurface::~MpvVideoSurface() {
    if (destroying_) destroying_();
}

qint64 MpvVideoSurface::DrawableId() const { return static_cast<qint64>(inner_->winId()); }

QSize MpvVideoSurface::DrawableSize() const {
    const qreal ratio = inner_->devicePixelRatio();
    return QSize(qRound(inner_->width() * ratio), qRound(inner_->height() * ratio));
}

void MpvVideoSurface::PlaceInto(QWidget* host) {
    if (!host) return;
    if (host != host_) {
        if (host_) host_->removeEventFilter(this);
        host_ = host;
        // QWidget::setParent keeps the native window (it is reparented, not recreated), and
        // with it the inner window and libmpv's window inside.
        setParent(host);
        host->installEventFilter(this);
    }
    SetArea(GeometryIn(host));
    show();
}

void MpvVideoSurface::ResizeNow(QSize size) { SetArea(QRect(pos(), size)); }

void MpvVideoSurface::SetArea(const QRect& area) {
    setGeometry(area);
    inner_->setGeometry(0, 0, std::max(1, area.width()), std::max(1, area.height()));
}

void MpvVideoSurface::SetCropToWindow(bool crop) {
    if (crop == crop_) return;
    crop_ = crop;
    if (host_) SetArea(GeometryIn(host_));
}

QRect MpvVideoSurface::GeometryIn(const QWidget* host) const {
    if (!crop_) return host->rect();
    const QWidget* window = host->window();
    const QRect inWindow(host->mapTo(window, QPoint(0, 0)), host->size());
    const QRect shown = inWindow.intersected(window->rect());
    return shown.isEmpty() ? host->rect() : shown.translated(-inWindow.topLeft());
}

bool MpvVideoSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        SetArea(GeometryIn(host_));
    return QWidget::eventFilter(watched, event);
}

void MpvVideoSurface::resizeEvent(QResizeEvent* event) {
    // The size now: a hidden widget's resize event comes only once it shows, with a size that
    // may be an earlier one.
    inner_->setGeometry(0, 0, std::max(1, width()), std::max(1, height()));
    QWidget::resizeEvent(event);
}

}  // namespace cl
