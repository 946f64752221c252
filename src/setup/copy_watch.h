#pragma once
// The window side of a running copy: the progress bar under the wait notice follows the bytes
// copied, Cancel or Escape stops the copy, and every other input to the window is dropped
// until the copy has ended. The window keeps painting meanwhile.

#include <QString>
#include <QtGlobal>

class QProgressBar;
class QPushButton;
class QWidget;

namespace cl {

class FileCopy;

// The bar's range, and its position for bytes copied of total (0 for an empty total).
inline constexpr int kProgressSteps = 1000;
int ProgressSteps(qint64 copied, qint64 total);
// The bar's text: bytes copied of the total, in the user's units ("1.5 MB of 12.0 MB").
QString ProgressText(qint64 copied, qint64 total);

// Starts copy and runs a local event loop until it has ended (copied, cancelled or failed).
// cancel gets the focus meanwhile and gives it back after.
void WatchCopy(FileCopy& copy, QWidget* window, QProgressBar* bar, QPushButton* cancel);

}  // namespace cl
