// The program's name and version, as every window and box shows them. The version is set
// once, by the build.
#pragma once

#include <QString>

namespace tovrani {

inline const QString kApplicationTitle = QStringLiteral("Tovrani");
inline QString ApplicationTitle() { return kApplicationTitle; }
// In full, and as the window title shows it.
inline QString ApplicationVersion() { return QStringLiteral(TOVRANI_VERSION); }
inline QString ApplicationShortVersion() { return QStringLiteral(TOVRANI_VERSION_SHORT); }

}  // namespace tovrani
