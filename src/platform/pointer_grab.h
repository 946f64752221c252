#pragma once
// The pointer grab of a window, as the saver window and the password dialogs hold it.

class QWindow;

namespace cl {

// Qt's pointer grab goes through XInput 2 and reports success even when another client holds
// the pointer. A core grab first tells whether the pointer is free; Qt's grab then replaces
// it (same client), so that Qt still routes the clicks to the widget under the pointer.
// Returns false while the pointer is held elsewhere.
bool GrabPointer(QWindow* window);
void UngrabPointer(QWindow* window);

}  // namespace cl
