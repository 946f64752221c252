// cl_play_clips: plays clips one after another through the video device the saver would use
// (CINELUME_VIDEO_OUTPUT chooses it as for the saver), in a black full-screen window as the
// saver's, in window mode (centred at the clip's size) or in the 240-line full screen; for
// measuring a device's cost and for trying it on a desktop.
//
//   cl_play_clips [--fullscreen] [--native] [--seconds S] CLIP...
//
// --native gives the display area a native window of its own, as the saver's.
// Ends after S seconds (default 20) or with a key; prints the device's kind and, for each clip,
// "open PATH ERROR".

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <memory>

#include "platform/mpv_render_video_device.h"
#include "platform/qt_window_handle.h"
#include "platform/video_device_factory.h"
#include "platform/window_look.h"

namespace {

class BlackScreen : public QWidget {
protected:
    void keyPressEvent(QKeyEvent*) override { QApplication::quit(); }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QStringList clips;
    bool fullscreen = false;
    bool native = false;
    int seconds = 20;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--fullscreen"))
            fullscreen = true;
        else if (args[i] == QLatin1String("--native"))
            native = true;
        else if (args[i] == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = args[++i].toInt();
        else
            clips << args[i];
    }
    if (clips.isEmpty()) {
        std::fprintf(stderr, "usage: cl_play_clips [--fullscreen] [--native] [--seconds S] CLIP...\n");
        return 2;
    }
    BlackScreen screen;
    cl::PaintBlack(&screen);
    screen.setCursor(Qt::BlankCursor);
    QWidget area(&screen);
    cl::PaintBlack(&area);
    if (native) area.setAttribute(Qt::WA_NativeWindow);
    screen.showFullScreen();

    std::unique_ptr<cl::VideoDevice> device = cl::MakeVideoDevice();
    std::printf("device %s\n", dynamic_cast<cl::MpvRenderVideoDevice*>(device.get()) ? "render" : "x11");
    device->SetSilent(true);
    device->SetDisplayWindow(cl::HandleOf(&area));
    int next = 0;
    const auto playNext = [&] {
        const QString clip = clips[next++ % clips.size()];
        const int error = device->Open(clip);
        std::printf("open %s %d\n", qPrintable(clip), error);
        std::fflush(stdout);
        if (error != 0) return;
        const QSize frame = device->FrameSize();
        area.setGeometry(QRect(QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2),
                               frame));
        area.show();
        device->Play(fullscreen ? cl::PlayMode::Fullscreen : cl::PlayMode::Window, true);
    };
    QObject::connect(device.get(), &cl::VideoDevice::Done, &app, [&](int code) {
        if (code != cl::VideoDevice::kNotifySuccessful) return;
        device->Close();
        playNext();
    });
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    QTimer::singleShot(300, &app, playNext);  // once the screen has its size
    const int status = app.exec();
    device.reset();
    return status;
}
