// GoogleTest main for the tests that need a QApplication (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImageReader>

#include "platform/PictureLoader.h"
#include "tests/Offscreen.h"

int main(int argc, char** argv) {
  tovrani::UseOffscreenPlatform();
  QApplication app(argc, argv);
#ifdef TOVRANI_TEST_WITH_BRUSH_FACE
  // The windows' tests draw in the brush face, which the program on Windows brings along
  // and loads itself (the platform tests check that loading).
  QFontDatabase::addApplicationFont(QStringLiteral(TOVRANI_TEST_BRUSH_FONT));
#endif
  // As the program's main routine does: pictures are read under the program's own limit.
  QImageReader::setAllocationLimit(tovrani::kPictureAllocationLimitMb);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
