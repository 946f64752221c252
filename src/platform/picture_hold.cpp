#include "platform/picture_hold.h"

#include <QEvent>
#include <QWindow>
#include <vector>

#include "platform/qt_xcb.h"

namespace cl {

PictureHold::PictureHold() = default;

PictureHold::~PictureHold() {
    for (Cover& cover : covers_) {
        if (cover.owner) cover.owner->removeEventFilter(this);
        delete cover.window.data();
    }
}

PictureHold::Cover* PictureHold::CoverOf(QWidget* topLevel) {
    for (Cover& cover : covers_) {
        if (cover.owner == topLevel && cover.window) return &cover;
    }
    return nullptr;
}

void PictureHold::Hold(QWidget* window) {
    if (window == nullptr) return;
    QWidget* topLevel = window->window();
    std::erase_if(covers_, [](const Cover& cover) { return !cover.owner || !cover.window; });
    Cover* cover = CoverOf(topLevel);
    if (cover == nullptr) {
        topLevel->winId();  // the cover is a child of its X window
        // A plain QWindow gets no background and is never painted: the X server keeps the
        // pixels under it.
        auto* created = new QWindow(topLevel->windowHandle());
        created->setObjectName(QStringLiteral("pictureHold"));
        created->setFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        topLevel->installEventFilter(this);
        covers_.push_back({topLevel, created});
        cover = &covers_.back();
    }
    cover->window->setGeometry(QRect(QPoint(0, 0), topLevel->size()));
    cover->window->setVisible(true);
    cover->window->raise();
    active_ = true;
    // In place before anything under it changes: libmpv draws over a connection of its own.
    SyncWithXServer();
}

void PictureHold::Release() {
    if (!active_) return;
    active_ = false;
    for (Cover& cover : covers_) {
        if (cover.window) cover.window->setVisible(false);
    }
    FlushToXServer();  // libmpv draws the picture as soon as it is uncovered
}

bool PictureHold::Holds(const QWidget* window) const {
    if (!active_ || window == nullptr) return false;
    for (const Cover& cover : covers_) {
        if (cover.owner == window->window() && cover.window && cover.window->isVisible()) return true;
    }
    return false;
}

bool PictureHold::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        for (Cover& cover : covers_) {
            if (cover.owner == watched && cover.window)
                cover.window->setGeometry(QRect(QPoint(0, 0), cover.owner->size()));
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace cl
