// cl_wayland_test_window: a black full-screen window on every screen, as a Qt client of the
// compositor, for the harness's own tests. Prints "shown N" once its N windows are exposed,
// "key NAME" for each key press (the key's text, or Qt's name of it) and "click X Y" (global
// position) for each button press.

#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

void Say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class BlackWindow : public QRasterWindow {
public:
    std::function<void()> exposed;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::black); }
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && exposed) exposed();
    }
    void keyPressEvent(QKeyEvent* event) override {
        const QString text = event->text();
        const bool printable = text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace();
        Say(QStringLiteral("key ") + (printable ? text : QKeySequence(event->key()).toString()));
    }
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->globalPosition().toPoint();
        Say(QStringLiteral("click %1 %2").arg(at.x()).arg(at.y()));
    }
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    std::vector<std::unique_ptr<BlackWindow>> windows;
    bool told = false;
    for (QScreen* screen : QGuiApplication::screens()) {
        auto window = std::make_unique<BlackWindow>();
        window->exposed = [&] {
            for (const auto& each : windows)
                if (!each->isExposed()) return;
            if (told) return;
            told = true;
            Say(QStringLiteral("shown %1").arg(windows.size()));
        };
        window->setScreen(screen);
        window->setGeometry(screen->geometry());
        window->showFullScreen();
        windows.push_back(std::move(window));
    }
    return app.exec();
}
