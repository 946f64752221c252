#pragma once
// Helpers for the password dialog tests: answering a modal dialog once it is shown, and
// holding the X keyboard and pointer from a second client.

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace cl::test {

// Runs act once a visible modal widget named objectName appears (polled every 10 ms, so it
// works for a dialog that exec() is about to show). Gives up after timeoutMs.
inline void WhenModalShown(const QString& objectName, std::function<void(QWidget*)> act,
                           int timeoutMs = 5000) {
    auto* poll = new QTimer;
    auto elapsed = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, objectName, act, elapsed, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        *elapsed += 10;
        if (modal != nullptr && modal->objectName() == objectName && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        } else if (*elapsed > timeoutMs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

// Types text that QTest::keyClicks cannot (it takes ASCII only): one key event per character.
inline void TypeAnyText(QWidget* widget, const QString& text) {
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A second X client that tries to grab the keyboard and pointer on the root window: it gets
// them only when no other client (the dialog) holds them.
class OtherXClient {
public:
    OtherXClient();
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool Connected() const { return display_ != nullptr; }
    bool TryGrabKeyboard();
    bool TryGrabPointer();
    void Ungrab();

private:
    struct _XDisplay* display_ = nullptr;
};

}  // namespace cl::test
