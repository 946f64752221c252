#pragma once
// libmpv's software render API (vo=libmpv) on a thread of its own.
//
// libmpv's video output waits for each frame it hands over to be rendered; the rendering runs
// apart from the GUI thread, which waits for libmpv's answers in place (Open, Rewind), so that
// neither ever waits for the other. The thread renders each new frame at the target size into
// an image of its own and hands it to the receiver's thread with the generation it was asked
// for: a frame rendered before the receiver moved on to a new generation is known as such.
//
// (A GPU renderer would sit beside this one with the same calls; none is made here.)

#include <QImage>
#include <QObject>
#include <QSize>
#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct mpv_handle;
struct mpv_render_context;

namespace cl {

class SoftwareFrameRenderer {
public:
    using FrameHandler = std::function<void(const QImage& frame, quint64 generation)>;

    SoftwareFrameRenderer() = default;
    ~SoftwareFrameRenderer() { Stop(); }
    SoftwareFrameRenderer(const SoftwareFrameRenderer&) = delete;
    SoftwareFrameRenderer& operator=(const SoftwareFrameRenderer&) = delete;

    // Creates the render context, right after mpv_initialize (made after the first load it
    // ends that clip). Frames go to handler, called on receiver's thread.
    bool Start(mpv_handle* ctx, QObject* receiver, FrameHandler handler);
    // Ends the thread and frees the render context; before the core is destroyed.
    void Stop();
    // Frames from now on are rendered at size (none handed over while it is empty) and carry
    // generation; the current frame is rendered again at once.
    void SetTarget(QSize size, quint64 generation);

    struct Frame {
        QImage image;
        quint64 generation = 0;
    };
    // Waits (up to timeoutMs) for the frame the thread is rendering or about to render, and
    // returns the last frame it handed over since the last SetTarget (none: a null image); the
    // handler's call with it may still be queued. libmpv's output hands a frame over only at
    // its time, and libmpv may report the clip's end while the last frame still waits for it.
    Frame FinishFrame(int timeoutMs);

private:
    static void OnUpdate(void* renderer);
    void Run();
    QImage Render(QSize size);

    mpv_render_context* render_ = nullptr;
    QObject* receiver_ = nullptr;
    FrameHandler handler_;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool update_ = false;  // libmpv has something new
    bool redraw_ = false;  // the target changed
    bool stop_ = false;
    bool rendering_ = false;  // the thread is inside libmpv's render call
    std::condition_variable idle_;
    Frame last_;
    QSize size_;
    quint64 generation_ = 0;

    bool fourthByteWritten_ = true;  // libmpv takes the format that sets it (render thread only)

    // Images the thread renders into, reused once the receiver has let go of them.
    std::array<QImage, 3> pool_;
};

}  // namespace cl
