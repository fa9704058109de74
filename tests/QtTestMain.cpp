// GoogleTest main for the tests that need a QApplication (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImageReader>

#include "platform/PictureLoader.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As the program's main routine does: pictures are read under the program's own limit.
  QImageReader::setAllocationLimit(tovrani::kPictureAllocationLimitMb);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
