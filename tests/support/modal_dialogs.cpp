#include "support/modal_dialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace cl::test {
namespace {

const char kPollName[] = "AnswerNextModal";

// An answer still waiting when its test ends would run in the next test, on that test's
// window, with the captures of a test that is gone.
class DropWaitingAnswers : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (QTimer* poll : qApp->findChildren<QTimer*>(QString::fromLatin1(kPollName), Qt::FindDirectChildrenOnly))
            delete poll;
    }
};

void DropWaitingAnswersAtTestEnd() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    ::testing::UnitTest::GetInstance()->listeners().Append(new DropWaitingAnswers);
}

}  // namespace

void AnswerNextModal(const QString& objectName, std::function<void(QWidget*)> answer, int timeoutMs) {
    DropWaitingAnswersAtTestEnd();
    // A polling timer rather than a wait inside one callback: the window may open only after
    // events that the code under test still has to run.
    auto* poll = new QTimer(qApp);
    poll->setObjectName(QString::fromLatin1(kPollName));
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    const auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool found = modal != nullptr && modal != before && modal->isVisible() &&
                           (objectName.isEmpty() || modal->objectName() == objectName);
        if (!found && !deadline->hasExpired()) return;
        poll->stop();
        poll->deleteLater();
        if (found)
            answer(modal);
        else
            ADD_FAILURE() << "no modal window " << objectName.toStdString() << " opened within " << timeoutMs << " ms";
    });
    poll->start(10);
}

void AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs) {
    AnswerNextModal(QString(), std::move(answer), timeoutMs);
}

}  // namespace cl::test
