// The widget tests' platform: Qt's offscreen one, set from main because Wine hands a
// Windows program no environment variable that starts with QT_. Offscreen finds fonts only
// in QT_QPA_FONTDIR, which on Windows points at the Hei face alone, so that the brush face
// is there only when the program loads it itself (see platform/Fonts.h).
#pragma once

#include <QtGlobal>

namespace tovrani {

inline void UseOffscreenPlatform() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
  qputenv("QT_QPA_FONTDIR", TOVRANI_TEST_FONTS);
#endif
}

}  // namespace tovrani
