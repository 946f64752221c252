#pragma once
// The maker's details shown in the About box and the help notes. These are product settings
// of this build: change them here and nowhere else.

#include <QString>

namespace cl {

inline const QString kProductVersion = QStringLiteral("v2.0");

inline const QString kMakerName = QStringLiteral("Quellmark Software, Inc.");
inline const QString kMakerStreet = QStringLiteral("4100 Example Parkway, Suite 210");
inline const QString kMakerTown = QStringLiteral("Fairview Heights, OR 97000");
inline const QString kMakerPhones = QStringLiteral("(555) 010-4700   (555) 010-4711 (orders only)");
inline const QString kMakerWebAddress = QStringLiteral("www.quellmark.example.com");
inline const QString kMakerEmail = QStringLiteral("info@quellmark.example.com");

}  // namespace cl
