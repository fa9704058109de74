#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/IniFile.h"
#include "core/PathText.h"
#include "core/Settings.h"
#include "tests/FileBytes.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

// Each test gets its own program folder, so nothing touches the real settings.
class SettingsTest : public testing::Test {
 protected:
  fs::path Ini() const { return folder_ / kSettingsFileName; }
  fs::path Sample() const { return folder_ / kSampleListName; }
  void Remember(const std::string& dict, const std::string& background) {
    WriteBytes(Ini(), "[Option]\r\nDict=" + dict + "\r\nBackground=" + background + "\r\n");
  }

  TempFolder temp_{"tovrani-settings"};
  const fs::path folder_ = temp_.Path();
};

TEST_F(SettingsTest, FirstRunPicksTheSampleList) {
  WriteBytes(Sample(), "张三\r\n");
  const RememberedFiles files = LoadSettings(folder_);
  EXPECT_EQ(files.Dict, folder_ / u8"抽奖名单示例.txt");
  EXPECT_EQ(files.Background, "");
  EXPECT_FALSE(fs::exists(Ini())) << "loading never writes";
}

TEST_F(SettingsTest, FirstRunWithoutSampleRemembersNothing) {
  const RememberedFiles files = LoadSettings(folder_);
  EXPECT_EQ(files.Dict, "");
  EXPECT_EQ(files.Background, "");
}

TEST_F(SettingsTest, ExistingRememberedFilesAreKept) {
  const fs::path list = folder_ / "staff list.txt";
  const fs::path picture = folder_ / "stage.jpg";
  WriteBytes(list, "a\r\n");
  WriteBytes(picture, "jpeg");
  WriteBytes(Sample(), "sample\r\n");
  Remember(std::string(1, '"').append(list.string()).append(1, '"'), picture.string());
  const RememberedFiles files = LoadSettings(folder_);
  EXPECT_EQ(files.Dict, list);
  EXPECT_EQ(files.Background, picture);
}

// What is left of a remembered list that is gone or is not a file.
struct FallbackCase {
  const char* name;
  bool rememberedIsFolder;  // else it was deleted
  bool samplePresent;
  bool expectSample;
};

const FallbackCase kFallbackCases[] = {
    {"DeletedListFallsBackToSample", false, true, true},
    {"DeletedListWithoutSampleLeavesNothing", false, false, false},
    {"FolderNamedLikeTheListFallsBackToSample", true, true, true},
    {"FolderNamedLikeTheListWithoutSampleLeavesNothing", true, false, false},
};

TEST_F(SettingsTest, VanishedRememberedListFallsBackToTheSampleOrNothing) {
  for (const FallbackCase& c : kFallbackCases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    const fs::path remembered = folder_ / "list.txt";
    fs::remove_all(remembered, ignored);
    fs::remove(Sample(), ignored);
    if (c.rememberedIsFolder) fs::create_directory(remembered);
    if (c.samplePresent) WriteBytes(Sample(), "sample\r\n");
    Remember(remembered.string(), "");

    EXPECT_EQ(LoadSettings(folder_).Dict, c.expectSample ? Sample() : fs::path());
  }
}

TEST_F(SettingsTest, SampleThatIsAFolderDoesNotCount) {
  fs::create_directory(Sample());
  EXPECT_EQ(LoadSettings(folder_).Dict, "");
}

TEST_F(SettingsTest, BackgroundIsKeptOnlyWhenItIsAnExistingFile) {
  fs::create_directory(folder_ / "pictures");
  WriteBytes(folder_ / "stage.jpg", "jpeg");
  struct Case {
    const char* name;
    fs::path background;
    fs::path expected;
  };
  const Case cases[] = {
      {"ExistingFile", folder_ / "stage.jpg", folder_ / "stage.jpg"},
      {"Deleted", folder_ / "gone.jpg", ""},
      {"Folder", folder_ / "pictures", ""},
      {"Empty", fs::path(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remember("", c.background.string());
    EXPECT_EQ(LoadSettings(folder_).Background, c.expected);
  }
}

TEST_F(SettingsTest, SaveWritesBothKeysAlsoWhenEmpty) {
  SaveSettings(folder_, {"", ""});
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\n");

  SaveSettings(folder_, {"/data/list.txt", "/data/stage.jpg"});
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=/data/list.txt\r\nBackground=/data/stage.jpg\r\n");
}

TEST_F(SettingsTest, SaveKeepsOtherSectionsAndLines) {
  WriteBytes(Ini(),
             "; written by hand\n[Window]\nLeft=3\n[option]\nbackground = old.jpg\n"
             "; the list comes next\n[Extra]\r\nx=1");
  SaveSettings(folder_, {"/data/list.txt", ""});
  EXPECT_EQ(ReadBytes(Ini()),
            "; written by hand\n[Window]\nLeft=3\n[option]\nbackground=\n"
            "Dict=/data/list.txt\n; the list comes next\n[Extra]\r\nx=1");
}

TEST_F(SettingsTest, PrizeAndSkipWinnersAreRememberedOnceSet) {
  SaveSettings(folder_, {"", "", "", false});
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\n");
  SaveSettings(folder_, {"", "", "一等奖", true});
  EXPECT_EQ(ReadBytes(Ini()),
            "[Option]\r\nDict=\r\nBackground=\r\nPrize=一等奖\r\nSkipWinners=1\r\n");
  RememberedFiles files = LoadSettings(folder_);
  EXPECT_EQ(files.Prize, "一等奖");
  EXPECT_TRUE(files.SkipWinners);
  SaveSettings(folder_, {"", "", "", false});
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\nPrize=\r\nSkipWinners=0\r\n");
  files = LoadSettings(folder_);
  EXPECT_EQ(files.Prize, "");
  EXPECT_FALSE(files.SkipWinners);
}

TEST_F(SettingsTest, ANotepadFileWithAByteOrderMarkIsReadAndKeepsOneSection) {
  const fs::path list = folder_ / u8"名单.txt";
  const std::string listText = IniTextFromPath(list).value();  // CP936 on Windows
  WriteBytes(list, "a\r\n");
  WriteBytes(Ini(), "\xEF\xBB\xBF[Option]\r\nDict=" + listText + "\r\nBackground=\r\n");
  EXPECT_EQ(LoadSettings(folder_).Dict, list);
  SaveSettings(folder_, {list, ""});
  EXPECT_EQ(ReadBytes(Ini()), "\xEF\xBB\xBF[Option]\r\nDict=" + listText + "\r\nBackground=\r\n");
}

TEST_F(SettingsTest, ARefusedKeyLeavesTheOtherUnwrittenToo) {
  const std::string before = "[Option]\r\nDict=old.txt\r\nBackground=\r\n";
  WriteBytes(Ini(), before);
  try {
    SaveSettings(folder_, {"new.txt", "two\nlines.jpg"});
    FAIL() << "the save was not refused";
  } catch (const IniWriteError& error) {
    EXPECT_EQ(error.Errno(), EINVAL);
  }
  EXPECT_EQ(ReadBytes(Ini()), before);
}

TEST_F(SettingsTest, SavedFilesComeBackOnTheNextRun) {
  const fs::path list = folder_ / u8"名单 (2024).txt";
  const fs::path picture = folder_ / "stage.jpg";
  WriteBytes(list, "a\r\n");
  WriteBytes(picture, "jpeg");
  EXPECT_TRUE(SaveSettings(folder_, {list, picture}).empty());
  const RememberedFiles files = LoadSettings(folder_);
  EXPECT_EQ(files.Dict, list);
  EXPECT_EQ(files.Background, picture);
}

TEST_F(SettingsTest, SaveThatTheSystemRefusesNamesTheSettingsFile) {
  const fs::path notAFolder = folder_ / "program";
  WriteBytes(notAFolder, "a file, not a folder");
  try {
    SaveSettings(notAFolder, {"a.txt", ""});
    FAIL() << "the save was not refused";
  } catch (const IniWriteError& error) {
    EXPECT_EQ(error.Path(), notAFolder / "Kelvara.ini");
#ifdef _WIN32
    EXPECT_EQ(error.Errno(), ENOENT);  // Windows reports a file on the way as a missing path
#else
    EXPECT_EQ(error.Errno(), ENOTDIR);
#endif
  }
  EXPECT_EQ(ReadBytes(notAFolder), "a file, not a folder");
}

TEST_F(SettingsTest, RegularFileExistsOnlyForRegularFiles) {
  const fs::path& root = folder_;
  WriteBytes(root / "file.txt", "x");
  fs::create_directory(root / "folder");
  struct Case {
    fs::path file;
    bool expected;
  };
  std::vector<Case> cases = {
      {root / "file.txt", true},     {root / "folder", false},
      {root / "missing.txt", false}, {root / "file.txt" / "below", false},
      {fs::path(), false},
  };
#ifndef _WIN32  // MinGW's std::filesystem makes no symbolic links
  fs::create_symlink(root / "file.txt", root / "link.txt");
  fs::create_symlink(root / "gone.txt", root / "dangling.txt");
  cases.push_back({root / "link.txt", true});
  cases.push_back({root / "dangling.txt", false});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    EXPECT_EQ(RegularFileExists(c.file), c.expected);
  }
}

// On Windows the file holds paths in code page 936, as the earlier Windows program's
// settings files do; on Linux a path's own bytes.
TEST_F(SettingsTest, PathsAreWrittenInTheSystemsSettingsText) {
  const fs::path list = folder_ / u8"抽奖" / u8"名单.txt";
  fs::create_directory(folder_ / u8"抽奖");
  WriteBytes(list, "a\r\n");
  EXPECT_TRUE(SaveSettings(folder_, {list, ""}).empty());
#ifdef _WIN32
  const std::string folderText = IniTextFromPath(folder_).value();
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=" + folderText +
                                  "\\\xB3\xE9\xBD\xB1\\\xC3\xFB\xB5\xA5.txt\r\n"
                                  "Background=\r\n");
#else
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=" + list.native() + "\r\nBackground=\r\n");
#endif
  EXPECT_EQ(LoadSettings(folder_).Dict, list);
}

TEST_F(SettingsTest, APathTheSettingsTextCannotHoldIsNotRememberedAndSaidSo) {
  // Hangul is outside code page 936; on Linux any path is its bytes.
  const fs::path list = folder_ / u8"명단.txt";
  const fs::path picture = folder_ / "stage.jpg";
  WriteBytes(list, "a\r\n");
  WriteBytes(picture, "jpeg");
  const std::vector<fs::path> notRemembered = SaveSettings(folder_, {list, picture});
#ifdef _WIN32
  EXPECT_EQ(notRemembered, std::vector<fs::path>{list});
  EXPECT_EQ(LoadSettings(folder_).Dict, fs::path());
#else
  EXPECT_TRUE(notRemembered.empty());
  EXPECT_EQ(LoadSettings(folder_).Dict, list);
#endif
  EXPECT_EQ(LoadSettings(folder_).Background, picture);
}

TEST_F(SettingsTest, TheSampleListMayLieInAFolderOfItsOwn) {
  const fs::path share = folder_ / "share";
  fs::create_directory(share);
  WriteBytes(share / kSampleListName, "张三\r\n");
  EXPECT_EQ(LoadSettings(folder_, share).Dict, share / kSampleListName);
  EXPECT_EQ(LoadSettings(folder_).Dict, fs::path()) << "no sample beside the settings";
}

TEST_F(SettingsTest, TheSoundsKeysComeBackAndAreWrittenOnlyOnceSet) {
  RememberedFiles files = LoadSettings(folder_);
  EXPECT_TRUE(files.Sound);
  EXPECT_EQ(files.Volume, 80);
  EXPECT_TRUE(files.Music.empty());
  SaveSettings(folder_, files);
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\n");

  const fs::path music = folder_ / u8"开场 音乐.mp3";
  WriteBytes(music, "ID3");
  files.Sound = false;
  files.Volume = 35;
  files.Music = music;
  EXPECT_TRUE(SaveSettings(folder_, files).empty());
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\nSound=0\r\nVolume=35\r\nMusic=" +
                                  IniTextFromPath(music).value() + "\r\n");
  files = LoadSettings(folder_);
  EXPECT_FALSE(files.Sound);
  EXPECT_EQ(files.Volume, 35);
  EXPECT_EQ(files.Music, music);

  // Back to the defaults: the keys stay, saying so.
  files.Sound = true;
  files.Volume = 80;
  files.Music.clear();
  SaveSettings(folder_, files);
  EXPECT_EQ(ReadBytes(Ini()),
            "[Option]\r\nDict=\r\nBackground=\r\nSound=1\r\nVolume=80\r\nMusic=\r\n");
}

TEST_F(SettingsTest, AVolumeOrSoundWrittenByHandIsReadSafely) {
  const struct {
    const char* Sound;
    const char* Volume;
    bool SoundOn;
    int ExpectedVolume;
  } cases[] = {{"1", "0", true, 0},      {"0", "100", false, 100}, {"", "", true, 80},
               {"yes", "101", true, 80}, {"1", "-5", true, 80},    {"1", "7x", true, 80},
               {"1", "0050", true, 50},  {"1", " 50 ", true, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Sound) + "/" + c.Volume);
    WriteBytes(Ini(), std::string("[Option]\r\nSound=") + c.Sound + "\r\nVolume=" + c.Volume +
                          "\r\nMusic=" + (folder_ / "gone.mp3").string() + "\r\n");
    const RememberedFiles files = LoadSettings(folder_);
    EXPECT_EQ(files.Sound, c.SoundOn);
    EXPECT_EQ(files.Volume, c.ExpectedVolume);
    EXPECT_TRUE(files.Music.empty());  // a file no longer there is not remembered
  }
}

}  // namespace
}  // namespace tovrani
