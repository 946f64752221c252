#include "platform/mpv_sw_renderer.h"

#include <QMetaObject>
#include <mpv/render.h>

#include <chrono>
#include <cstdlib>

namespace cl {
namespace {

// Rows and the first pixel on 64 bytes: libmpv's scalers take their fast paths.
constexpr int kAlignment = 64;
// The smallest frame rendered while nobody shows it: libmpv still waits for it to be drawn.
constexpr QSize kUnshownSize(16, 16);

QImage AlignedImage(QSize size) {
    const qsizetype stride = (qsizetype(size.width()) * 4 + kAlignment - 1) / kAlignment * kAlignment;
    void* data = std::aligned_alloc(kAlignment, static_cast<size_t>(stride * size.height()));
    if (data == nullptr) return QImage();
    return QImage(static_cast<uchar*>(data), size.width(), size.height(), stride, QImage::Format_RGB32,
                  [](void* pixels) { std::free(pixels); }, data);
}

}  // namespace

bool SoftwareFrameRenderer::Start(mpv_handle* ctx, QObject* receiver, FrameHandler handler) {
    Stop();
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&render_, ctx, params) < 0) {
        render_ = nullptr;
        return false;
    }
    receiver_ = receiver;
    handler_ = std::move(handler);
    stop_ = update_ = redraw_ = rendering_ = false;
    thread_ = std::thread([this] { Run(); });
    mpv_render_context_set_update_callback(render_, &SoftwareFrameRenderer::OnUpdate, this);
    return true;
}

void SoftwareFrameRenderer::Stop() {
    if (!render_) return;
    mpv_render_context_set_update_callback(render_, nullptr, nullptr);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    mpv_render_context_free(render_);
    render_ = nullptr;
    for (QImage& image : pool_) image = QImage();
    last_ = {};
}

void SoftwareFrameRenderer::SetTarget(QSize size, quint64 generation) {
    {
        std::lock_guard lock(mutex_);
        size_ = size;
        generation_ = generation;
        redraw_ = true;
        last_ = {};  // of an earlier generation: never shown any more
    }
    wake_.notify_one();
}

SoftwareFrameRenderer::Frame SoftwareFrameRenderer::FinishFrame(int timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!render_) return {};
    idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return stop_ || (!rendering_ && !update_); });
    return last_;
}

void SoftwareFrameRenderer::OnUpdate(void* renderer) {
    // On a thread of libmpv's: no libmpv call may come from here.
    auto* self = static_cast<SoftwareFrameRenderer*>(renderer);
    {
        std::lock_guard lock(self->mutex_);
        self->update_ = true;
    }
    self->wake_.notify_one();
}

void SoftwareFrameRenderer::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || update_ || redraw_; });
        if (stop_) return;
        const bool update = std::exchange(update_, false);
        bool draw = std::exchange(redraw_, false);
        const QSize size = size_;
        const quint64 generation = generation_;
        rendering_ = true;
        lock.unlock();
        if (update) draw |= (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) != 0;
        if (draw) {
            QImage frame = Render(size.isEmpty() ? kUnshownSize : size);
            if (!size.isEmpty() && !frame.isNull()) {
                QMetaObject::invokeMethod(
                    receiver_, [this, frame, generation] { handler_(frame, generation); }, Qt::QueuedConnection);
            }
            lock.lock();
            if (!size.isEmpty() && !frame.isNull()) last_ = {frame, generation};
        } else {
            lock.lock();
        }
        rendering_ = false;
        idle_.notify_all();
    }
}

QImage SoftwareFrameRenderer::Render(QSize size) {
    // An image of the pool the receiver no longer holds, else a new one in the place of one.
    QImage* slot = nullptr;
    for (QImage& image : pool_) {
        if (image.isNull() || image.isDetached()) {
            if (!slot || image.size() == size) slot = &image;
            if (image.size() == size) break;
        }
    }
    if (!slot) slot = &pool_[0];
    if (slot->size() != size || !slot->isDetached()) *slot = AlignedImage(size);
    if (slot->isNull()) return QImage();

    int swSize[2] = {size.width(), size.height()};
    size_t stride = static_cast<size_t>(slot->bytesPerLine());
    // QImage::Format_RGB32 in memory order. Its fourth byte must be 0xff: with "bgr0" libmpv
    // leaves it undefined, and a window with an alpha channel then lets the compositor's
    // background through the picture. "bgra" has libmpv write it (at no cost); a libmpv that
    // does not take that name gets "bgr0", and the byte is set here.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    char opaque[] = "bgra";
    char undefinedFourth[] = "bgr0";
#else
    char opaque[] = "argb";
    char undefinedFourth[] = "0rgb";
#endif
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, swSize},
        {MPV_RENDER_PARAM_SW_FORMAT, fourthByteWritten_ ? opaque : undefinedFourth},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, slot->bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(render_, params) < 0) {
        if (!fourthByteWritten_) return QImage();
        fourthByteWritten_ = false;
        params[1].data = undefinedFourth;
        if (mpv_render_context_render(render_, params) < 0) return QImage();
    }
    if (!fourthByteWritten_) {
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(slot->scanLine(y));
            for (int x = 0; x < size.width(); ++x) line[x] |= 0xff000000u;
        }
    }
    return *slot;
}

}  // namespace cl
