/*
 * Keeps a window alive but closed to input while a FileCopy runs. WatchCopy starts the copy and
 * sits in a local event loop, where a timer reads the copy's byte count into the bar and leaves
 * the loop once the copy has ended. InputBlock filters the application's events for the same time,
 * and both Escape and the Cancel button lead to one stop function. Stopping merely asks the copy
 * to end; the loop goes on until the timer sees that it has.
 */
#include "setup/copy_watch.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "setup/file_copy.h"

namespace cl {
namespace {

// How often the bar looks at the copy's count.
constexpr int kPollMs = 50;

// Drops the input of one window, except what goes to its Cancel button; Escape anywhere in the
// window cancels, and the window cannot be closed.
class InputBlock : public QObject {
public:
    // The filter sits on the application so that it sees the events of the window's children
    // before they do. Qt takes it off when this object is destroyed. window has to be a top-level
    // widget, as it is compared with widget->window().
    InputBlock(QWidget* window, QPushButton* cancel, std::function<void()> onCancel)
        : window_(window), cancel_(cancel), onCancel_(std::move(onCancel)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != window_) return false;
        const bool toCancel = widget == cancel_;
        switch (event->type()) {
            case QEvent::Close:
                event->ignore();
                return true;
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Escape) {
                    onCancel_();
                    return true;
                }
                // The focus stays on Cancel.
                return !toCancel || key == Qt::Key_Tab || key == Qt::Key_Backtab;
            }
            // Releases that belong to Cancel pass, because a button clicks on the release of the
            // mouse or the space bar.
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
                return !toCancel;
            default:
                return false;
        }
    }

private:
    QWidget* window_;
    QPushButton* cancel_;
    std::function<void()> onCancel_;
};

}  // namespace

int ProgressSteps(qint64 copied, qint64 total) {
    if (total <= 0) return 0;
    // Multiplied before dividing, as whole-number division would give 0 until the end: 512 of 2048
    // bytes gives 512000 / 2048 = 250 steps. A count beyond total stays at 1000.
    return static_cast<int>(std::clamp<qint64>(copied, 0, total) * kProgressSteps / total);
}

QString ProgressText(qint64 copied, qint64 total) {
    const QLocale locale;
    return QStringLiteral("%1 of %2").arg(locale.formattedDataSize(std::clamp<qint64>(copied, 0, total)),
                                          locale.formattedDataSize(std::max<qint64>(total, 0)));
}

void WatchCopy(FileCopy& copy, QWidget* window, QProgressBar* bar, QPushButton* cancel) {
    QEventLoop loop;
    const auto stop = [&copy, cancel] {
        cancel->setEnabled(false);  // the copy ends as soon as a pending read returns
        copy.Cancel();
    };
    const InputBlock block(window, cancel, stop);
    const QMetaObject::Connection clicked = QObject::connect(cancel, &QPushButton::clicked, &loop, stop);
    // Remembered before Cancel takes the focus. The QPointer turns null if that widget is
    // destroyed while the loop runs.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // Has to come before setFocus, since a disabled button cannot take the focus.
    cancel->setEnabled(true);
    cancel->setFocus(Qt::OtherFocusReason);

    const auto show = [&copy, bar] {
        bar->setValue(ProgressSteps(copy.BytesCopied(), copy.TotalBytes()));
        bar->setFormat(ProgressText(copy.BytesCopied(), copy.TotalBytes()));
    };
    bar->setRange(0, kProgressSteps);
    show();
    QTimer poll;
    poll.setInterval(kPollMs);
    // The end is found by polling, so a copy that ends before exec() is not missed: the first tick
    // inside the loop sees it.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        show();
        if (copy.Ended()) loop.quit();
    });
    copy.Start();
    poll.start();
    loop.exec();

    QObject::disconnect(clicked);
    cancel->setEnabled(true);
    // Given back as focus that returns with the window, not as a new visit of a list.
    if (focus != nullptr) focus->setFocus(Qt::PopupFocusReason);
}

}  // namespace cl
