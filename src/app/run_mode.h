#pragma once
// The two run modes, decided by the argument string alone.

#include <QString>
#include <QStringList>

namespace cl {

enum class RunMode { Configure, Saver };

// The argument string: the program's arguments (without the program name) joined by single
// blanks, exactly as given.
QString ArgumentString(const QStringList& arguments);

// Only the exact string "/c" configures; every other string, the empty one included, runs
// the saver.
RunMode RunModeFor(const QString& argumentString);

}  // namespace cl
