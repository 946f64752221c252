#pragma once
// The Qt side of WindowHandle: a handle is the widget itself.

#include <QWidget>

#include "platform/window_handle.h"

namespace cl {

inline WindowHandle* HandleOf(QWidget* widget) { return reinterpret_cast<WindowHandle*>(widget); }
inline QWidget* WidgetOf(WindowHandle* handle) { return reinterpret_cast<QWidget*>(handle); }

}  // namespace cl
