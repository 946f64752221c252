#pragma once
// Answering a modal window that the code under test opens and runs itself (its exec()).

#include <QString>
#include <functional>

class QWidget;

namespace cl::test {

// Runs answer on the next modal window to open: the active modal widget once it is visible,
// other than the one active now. It is looked for from the event loop that shows it, so the
// call comes before the action that opens the window. A test failure when none opens within
// timeoutMs.
void AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs = 5000);
// The same for the next modal window of that object name.
void AnswerNextModal(const QString& objectName, std::function<void(QWidget*)> answer, int timeoutMs = 5000);

}  // namespace cl::test
