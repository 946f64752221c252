/*
 * Centres windows by halves, so a 1001 by 800 screen and a 400 by 300 window give (300.5, 250),
 * and stores fixed driver options.
 */
#include "store/display.h"

#include "store/settings.h"

namespace cl {

QPointF CenteredPosition(QSizeF screen, QSizeF window) {
    return QPointF(screen.width() / 2.0 - window.width() / 2.0, screen.height() / 2.0 - window.height() / 2.0);
}

void WriteFixedDriverOptions(const Settings& settings) {
    settings.WriteDriverSetting("ZoomBy2", "0");
    settings.WriteDriverSetting("SkipFrames", "1");
    settings.WriteDriverSetting("UseAVIFile", "0");
}

}  // namespace cl
