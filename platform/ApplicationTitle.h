// The program's name and version, as every window and box shows them. The version is set
// once, by the build.
#pragma once

#include <QString>

namespace tovrani {

inline const QString kApplicationTitle = QStringLiteral("Tovrani");
inline QString ApplicationTitle() { return kApplicationTitle; }
// What the windows and the boxes are captioned with: the name alone says nothing to a hall's
// operator about what the program does. The application's own name (and the folder of its
// settings) stays ApplicationTitle().
inline QString ApplicationCaption() { return kApplicationTitle + QStringLiteral(" 抽奖"); }
// In full, and as the window title shows it.
inline QString ApplicationVersion() { return QStringLiteral(TOVRANI_VERSION); }
inline QString ApplicationShortVersion() { return QStringLiteral(TOVRANI_VERSION_SHORT); }

}  // namespace tovrani
