/*
 * Compares the joined arguments as one string, so "/c x" or "/C" runs the saver.
 */
#include "app/run_mode.h"

namespace cl {

QString ArgumentString(const QStringList& arguments) { return arguments.join(QLatin1Char(' ')); }

RunMode RunModeFor(const QString& argumentString) {
    return argumentString == QLatin1String("/c") ? RunMode::Configure : RunMode::Saver;
}

}  // namespace cl
