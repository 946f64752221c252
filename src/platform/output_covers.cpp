#include "platform/output_covers.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>

#include "platform/hidden_pointer.h"
#include "platform/window_look.h"

namespace cl {

namespace {

class BlackPixel : public QRasterWindow {
public:
    explicit BlackPixel(QWindow* parent) : QRasterWindow(parent) {
        setFlag(Qt::WindowTransparentForInput);
        setGeometry(0, 0, 1, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(0, 0, width(), height()), Qt::black); }
};

}  // namespace

void KeepComposited(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || handle->findChild<BlackPixel*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
    (new BlackPixel(handle))->show();
}

CoverWindow::CoverWindow(QScreen* output)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("outputCover"));
    setWindowTitle(QStringLiteral("Cinelume"));
    PaintBlack(this);
    setCursor(HiddenPointer());
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt takes a window's output from its geometry: both name the cover's own.
    setScreen(output);
    setGeometry(output->geometry());
}

void CoverWindow::ShowOnOutput() {
    // Full screen on its own output: a compositor places windows itself, and tiles them
    // with a title bar unless they are full screen.
    showFullScreen();
    KeepComposited(this);
}

OutputCovers::OutputCovers(QObject* inputWatcher, QObject* parent) : QObject(parent), inputWatcher_(inputWatcher) {
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &OutputCovers::Update);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &OutputCovers::Update);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &OutputCovers::Update);
    primary_ = QGuiApplication::primaryScreen();
}

OutputCovers::~OutputCovers() = default;

void OutputCovers::Show() {
    shown_ = true;
    Update();
}

QList<CoverWindow*> OutputCovers::Windows() const {
    QList<CoverWindow*> windows;
    for (const auto& [output, window] : covers_) windows.append(window.get());
    return windows;
}

void OutputCovers::Update() {
    // screenRemoved comes while the output is still listed; the covers follow the list once
    // Qt is done with it.
    QMetaObject::invokeMethod(this, [this] {
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary != primary_) {
            primary_ = primary;
            emit PrimaryChanged();
        }
        if (!shown_) return;
        QList<QScreen*> covered;
        for (const auto& [output, window] : covers_) covered.append(output);
        const CoverChanges<QScreen*> changes = ChangeCovers(QGuiApplication::screens(), primary, covered);
        for (QScreen* output : changes.drop) covers_.erase(output);
        for (QScreen* output : changes.add) {
            auto window = std::make_unique<CoverWindow>(output);
            window->installEventFilter(inputWatcher_);
            window->ShowOnOutput();
            covers_[output] = std::move(window);
        }
    }, Qt::QueuedConnection);
}

}  // namespace cl
