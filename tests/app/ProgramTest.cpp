// Start-up and shutdown of the whole program, through the real main routine's object:
// only the settings window shows at start, the stage exists hidden, and closing the
// settings window writes the settings file and ends the event loop.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Program.h"
#include "core/IniFile.h"
#include "core/PathText.h"
#include "core/Settings.h"
#include "core/WinnersRecord.h"
#include "platform/SystemInfo.h"
#include "tests/FakeDialogs.h"
#include "tests/Offscreen.h"
#include "tests/SystemForTests.h"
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

// A rehearsal on the same list must not know the evening's draw: each run starts its random
// source afresh from the system (two equal states by chance: one in four billion).
TEST_F(ProgramTest, EachRunStartsTheDrawFromAnotherRandomState) {
  int argc = 1;
  char name[] = "tovrani";
  char* argv[] = {name, nullptr};
  std::uint32_t first = 0;
  {
    Program program(argc, argv);
    FakeDialogs dialogs;
    first = program.Engine().RandomState();
  }
  Program program(argc, argv);
  FakeDialogs dialogs;
  EXPECT_NE(program.Engine().RandomState(), first);
}

TEST_F(ProgramTest, AnEveningInAFolderThatCannotBeWrittenGoesOnInTheConfigFolderAndIsSaidOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows ignores a folder's read-only attribute";
#else
  if (RunningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  TempFolder config{"tovrani-config"};
  SetConfigFolderForTests(QString::fromStdString(Utf8FromPath(config.Path()) + "/"));
  {
    std::ofstream list(folder_ / "名单.txt");
    list << "林晓 市场部\n王芳\n";
    std::ofstream ini(folder_ / kSettingsFileName);
    ini << "[Option]\r\nDict=" << Utf8FromPath(folder_ / "名单.txt") << "\r\nSkipWinners=1\r\n";
    std::ofstream record(folder_ / kWinnersRecordName);
    record << "\xEF\xBB\xBF时间,奖项,名字,备注,名单文件,说明\r\n"
              "2026-12-15 20:01:02,一等奖,林晓,市场部,名单.txt,\r\n";
  }
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  int argc = 1;
  char name[] = "tovrani";
  char* argv[] = {name, nullptr};
  FakeDialogs dialogs;
  bool closed = false;
  {
    Program program(argc, argv);
    // After the notice, which waits only for the loop to start.
    QTimer::singleShot(200, [&] {
      program.Settings().close();
      closed = true;
    });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(program.Run(), 0);
    EXPECT_EQ(program.Settings().WinnersRecord(), config.Path() / kWinnersRecordName);
    EXPECT_EQ(ReadWinners(program.Settings().WinnersRecord()).size(), 1u)
        << "the winner on file is not forgotten";
  }
  fs::permissions(folder_, fs::perms::owner_all);
  SetConfigFolderForTests(std::nullopt);
  EXPECT_TRUE(closed);
  ASSERT_EQ(dialogs.Boxes.size(), 1u) << dialogs.Texts().join(u'\n').toStdString();
  EXPECT_TRUE(dialogs.Boxes[0].Text.contains(QStringLiteral("不能写入")))
      << dialogs.Boxes[0].Text.toStdString();
  EXPECT_EQ(PathFromIniText(ReadProfileString(config.Path() / kSettingsFileName, "Option", "Dict")),
            folder_ / "名单.txt")
      << "the settings went on from the copy";
#endif
}

}  // namespace
}  // namespace tovrani

int main(int argc, char** argv) {
  tovrani::UseOffscreenPlatform();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
