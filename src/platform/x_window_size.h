#pragma once
// The size of an X window of any program, asked of the X server.

#include <QSize>
#include <optional>

namespace cl {

// Nothing when the window does not exist (or no longer does), or there is no X connection.
std::optional<QSize> XWindowSize(quint32 window);

}  // namespace cl
