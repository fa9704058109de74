// Start-up and shutdown of the whole program, through the real main routine's object:
// only the settings window shows at start, the stage exists hidden, and closing the
// settings window writes the settings file and ends the event loop.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Program.h"
#include "core/IniFile.h"
#include "core/PathText.h"
#include "core/Settings.h"
#include "platform/SystemInfo.h"
#include "tests/FakeDialogs.h"
#include "tests/Offscreen.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTests(QString::fromStdString(Utf8FromPath(folder_) + "/"));
  }
  void TearDown() override { SetProgramFolderForTests(std::nullopt); }
  TempFolder temp_{"tovrani-program"};
  const fs::path folder_ = temp_.Path();
};

TEST_F(ProgramTest, OnlyTheSettingsWindowShowsAndClosingItWritesTheSettingsAndEnds) {
  {
    std::ofstream sample(folder_ / kSampleListName);
    sample << "林晓 市场部\n";
  }
  int argc = 1;
  char name[] = "tovrani";
  char* argv[] = {name, nullptr};
  Program program(argc, argv);
  FakeDialogs dialogs;
  EXPECT_EQ(QApplication::applicationName(), "Tovrani");

  bool settingsVisible = false, stageVisible = true;
  QTimer::singleShot(0, [&] {
    settingsVisible = program.Settings().isVisible();
    stageVisible = program.Stage().isVisible();
    program.Settings().close();
  });
  // Should closing not end the loop, this ends it with another code instead of hanging.
  QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(program.Run(), 0);  // the loop ended with the settings window

  EXPECT_TRUE(settingsVisible);
  EXPECT_FALSE(stageVisible);
  EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Texts().join(u'\n').toStdString();
  const fs::path ini = folder_ / kSettingsFileName;
  EXPECT_EQ(PathFromIniText(ReadProfileString(ini, "Option", "Dict")), folder_ / kSampleListName);
  EXPECT_EQ(ReadProfileString(ini, "Option", "Background"), "");
}

}  // namespace
}  // namespace tovrani

int main(int argc, char** argv) {
  tovrani::UseOffscreenPlatform();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
