/*
 * Pins down how remembered settings and the prize plan travel between memory and the ini file in
 * the program folder, often down to the exact bytes. A test puts files into a fresh temporary
 * folder, calls LoadSettings, SaveSettings, LoadPrizePlan or SavePrizePlan on it, and compares
 * either the returned values or the file text. Many tests chain the calls: save, check the bytes,
 * load, check the values, so later steps depend on the file the earlier ones left. Expected values
 * differ by platform where text encoding or system errors do, since Windows stores code page 936
 * and Linux the plain bytes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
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

// A path given with forward slashes as the settings file holds it: on Windows with
// backslashes, as Explorer writes one.
std::string Held(std::string path) {
#ifdef _WIN32
  // "/data/list.txt" becomes "\data\list.txt" here, so the same test line gives the right expected
  // bytes on both systems.
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

// Each test gets its own program folder, so nothing touches the real settings.
class SettingsTest : public testing::Test {
 protected:
  fs::path Ini() const { return folder_ / kSettingsFileName; }
  fs::path Sample() const { return folder_ / kSampleListName; }
  // Writes the ini text directly instead of through SaveSettings, so loading is tested apart from
  // saving. The strings go in unconverted: a name outside ASCII has to pass through
  // IniTextFromPath first, as the byte order mark test does.
  void Remember(const std::string& dict, const std::string& background) {
    WriteBytes(Ini(), "[Option]\r\nDict=" + dict + "\r\nBackground=" + background + "\r\n");
  }

  // Must stay declared before folder_: members are initialised in declaration order, and folder_
  // reads temp_.Path().
  TempFolder temp_{"tovrani-settings"};
  const fs::path folder_ = temp_.Path();
};

TEST_F(SettingsTest, FirstRunPicksTheSampleList) {
  WriteBytes(Sample(), "张三\r\n");
  const RememberedFiles files = LoadSettings(folder_);
  // The name is spelled out rather than taken from kSampleListName, so a changed constant fails
  // here even though Sample() follows it.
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
  // With a sample present, a load that preferred it to the remembered list would fail the Dict
  // check below.
  WriteBytes(Sample(), "sample\r\n");
  // The list path has a space and is wrapped in double quotes, the picture path is bare. Loading
  // has to strip the quotes, since Dict is compared with the unquoted path.
  Remember(std::string(1, '"').append(list.string()).append(1, '"'), picture.string());
  const RememberedFiles files = LoadSettings(folder_);
  EXPECT_EQ(files.Dict, list);
  EXPECT_EQ(files.Background, picture);
}

// A remembered list that is gone or is not a file is kept, never replaced by the sample:
// it is on a USB stick that is not in, or under another drive letter.
TEST_F(SettingsTest, AVanishedRememberedListIsKeptAndNeverReplacedByTheSample) {
  struct Case {
    const char* Name;
    bool RememberedIsFolder;  // else it was deleted
    bool SamplePresent;
  } cases[] = {
      {"deleted, with the sample beside the program", false, true},
      {"deleted, without a sample", false, false},
      {"a folder named like the list", true, true},
  };
  // The cases share one folder, so whatever the previous case left as list or sample is removed
  // first. The error_code overloads report a failed removal through their argument instead of
  // throwing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::error_code ignored;
    const fs::path remembered = folder_ / "list.txt";
    fs::remove_all(remembered, ignored);
    fs::remove(Sample(), ignored);
    if (c.RememberedIsFolder) fs::create_directory(remembered);
    if (c.SamplePresent) WriteBytes(Sample(), "sample\r\n");
    Remember(remembered.string(), "");

    const RememberedFiles files = LoadSettings(folder_);
    EXPECT_EQ(files.Dict, remembered);
    // Saves back exactly what was loaded, as a run with no changes would. The value is then read
    // raw with ReadProfileString, so the fallback rules of LoadSettings cannot hide a changed key.
    SaveSettings(folder_, files);
    EXPECT_EQ(ReadProfileString(folder_ / kSettingsFileName, kSettingsSection, kDictKey),
              remembered.string())
        << "quitting leaves Dict= as it was";
  }
}

// A folder is treated differently by role: a remembered Dict that is a folder is kept, but a
// folder bearing the sample's name is not picked up as the first list.
TEST_F(SettingsTest, SampleThatIsAFolderDoesNotCount) {
  fs::create_directory(Sample());
  EXPECT_EQ(LoadSettings(folder_).Dict, "");
}

// Background follows a stricter rule than Dict: a path that is gone or is a folder loads as an
// empty path, while a vanished Dict is kept.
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

// The first save creates the file with both keys although both values are empty. The second
// replaces the values in place, so there are still two key lines and one section.
TEST_F(SettingsTest, SaveWritesBothKeysAlsoWhenEmpty) {
  SaveSettings(folder_, {"", ""});
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\n");

  // The test creates neither of these files; saving writes the paths without requiring that they
  // exist.
  SaveSettings(folder_, {"/data/list.txt", "/data/stage.jpg"});
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=" + Held("/data/list.txt") +
                                  "\r\nBackground=" + Held("/data/stage.jpg") + "\r\n");
}

TEST_F(SettingsTest, SaveKeepsOtherSectionsAndLines) {
  // The file mixes LF and CRLF, spells section and key in lower case, and ends without a line
  // break. All of that has to survive a save, apart from the values being set.
  WriteBytes(Ini(),
             "; written by hand\n[Window]\nLeft=3\n[option]\nbackground = old.jpg\n"
             "; the list comes next\n[Extra]\r\nx=1");
  SaveSettings(folder_, {"/data/list.txt", ""});
  // "[option]" and "background" match regardless of case and keep their spelling; the spaces
  // around "=" go with the old value. Dict is missing, so it is added after the last key of its
  // section, ahead of the comment line, and ends in LF like its neighbours rather than CRLF.
  EXPECT_EQ(ReadBytes(Ini()),
            "; written by hand\n[Window]\nLeft=3\n[option]\nbackground=\n"
            "Dict=" +
                Held("/data/list.txt") + "\n; the list comes next\n[Extra]\r\nx=1");
}

TEST_F(SettingsTest, PrizeAndSkipWinnersAreRememberedOnceSet) {
  // An empty prize and a false flag are the defaults, and keys at their default are not added to a
  // file that lacks them.
  SaveSettings(folder_, {"", "", "", false});
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\n");
  SaveSettings(folder_, {"", "", "一等奖", true});
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\nPrize=" +
                                  IniTextFromUtf8("一等奖").value() + "\r\nSkipWinners=1\r\n");
  RememberedFiles files = LoadSettings(folder_);
  EXPECT_EQ(files.Prize, "一等奖");
  EXPECT_TRUE(files.SkipWinners);
  // The same values as in the first save now give different bytes: the keys are already in the
  // file, so they are rewritten as "Prize=" and "SkipWinners=0". Leaving them out would let the
  // old prize and the "1" come back on the next load.
  SaveSettings(folder_, {"", "", "", false});
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\nPrize=\r\nSkipWinners=0\r\n");
  files = LoadSettings(folder_);
  EXPECT_EQ(files.Prize, "");
  EXPECT_FALSE(files.SkipWinners);
}

TEST_F(SettingsTest, TheCheckableDrawIsRememberedOnceSet) {
  RememberedFiles files;
  SaveSettings(folder_, files);
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\n");
  files.Verifiable = true;
  SaveSettings(folder_, files);
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\nVerifiable=1\r\n");
  EXPECT_TRUE(LoadSettings(folder_).Verifiable);
  // Going back to false must overwrite the existing "1" with "0"; skipping the key as a default
  // would leave the option on.
  files.Verifiable = false;
  SaveSettings(folder_, files);
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\nVerifiable=0\r\n");
  EXPECT_FALSE(LoadSettings(folder_).Verifiable);
}

TEST_F(SettingsTest, ANotepadFileWithAByteOrderMarkIsReadAndKeepsOneSection) {
  const fs::path list = folder_ / u8"名单.txt";
  const std::string listText = IniTextFromPath(list).value();  // CP936 on Windows
  WriteBytes(list, "a\r\n");
  // The mark stands directly before "[Option]". If it were taken as part of the section name,
  // loading would miss Dict and saving would append a second [Option] section, which the byte
  // comparison below would catch.
  WriteBytes(Ini(), "\xEF\xBB\xBF[Option]\r\nDict=" + listText + "\r\nBackground=\r\n");
  EXPECT_EQ(LoadSettings(folder_).Dict, list);
  SaveSettings(folder_, {list, ""});
  EXPECT_EQ(ReadBytes(Ini()), "\xEF\xBB\xBF[Option]\r\nDict=" + listText + "\r\nBackground=\r\n");
}

TEST_F(SettingsTest, ARefusedKeyLeavesTheOtherUnwrittenToo) {
  const std::string before = "[Option]\r\nDict=old.txt\r\nBackground=\r\n";
  WriteBytes(Ini(), before);
  try {
    // The first value is acceptable and the second contains a line break, which would split into
    // two lines in the file. The order matters: writing Dict before checking Background would
    // leave a half-updated file.
    SaveSettings(folder_, {"new.txt", "two\nlines.jpg"});
    // FAIL returns from the test, so a save that goes through is reported here instead of slipping
    // past the catch block.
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
  // SaveSettings returns the paths it could not store, so an empty result means both were written.
  EXPECT_TRUE(SaveSettings(folder_, {list, picture}).empty());
  const RememberedFiles files = LoadSettings(folder_);
  EXPECT_EQ(files.Dict, list);
  EXPECT_EQ(files.Background, picture);
}

TEST_F(SettingsTest, SaveThatTheSystemRefusesNamesTheSettingsFile) {
  // A regular file stands where the program folder should be, so the ini path below it cannot be
  // opened and the system itself refuses the save.
  const fs::path notAFolder = folder_ / "program";
  WriteBytes(notAFolder, "a file, not a folder");
  try {
    SaveSettings(notAFolder, {"a.txt", ""});
    FAIL() << "the save was not refused";
  } catch (const IniWriteError& error) {
    // The error carries the full path of the settings file, not just the folder passed in. The
    // literal name also pins the value of kSettingsFileName.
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
  // "file.txt/below" goes through a regular file, which the system reports as an error rather than
  // a plain absence. That and the empty path must both give false, not an exception.
  std::vector<Case> cases = {
      {root / "file.txt", true},     {root / "folder", false},
      {root / "missing.txt", false}, {root / "file.txt" / "below", false},
      {fs::path(), false},
  };
#ifndef _WIN32  // MinGW's std::filesystem makes no symbolic links
  // Links are followed: one to a regular file counts as that file, while one whose target is
  // missing counts as absent.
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
  // The temporary folder's path is not known in advance, so it is converted at run time; the part
  // below it is spelled out in bytes, two for each Chinese character.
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
  // A path that cannot be encoded is returned to the caller and does not stop the save, unlike a
  // value with a line break, which throws and leaves the file untouched.
  const std::vector<fs::path> notRemembered = SaveSettings(folder_, {list, picture});
#ifdef _WIN32
  EXPECT_EQ(notRemembered, std::vector<fs::path>{list});
  // No sample list exists in this folder, so the unstored Dict loads as an empty path rather than
  // falling back to one.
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
  // The second argument names the folder searched for the sample, while the settings still come
  // from the first. Left out, the sample is looked for beside the settings.
  EXPECT_EQ(LoadSettings(folder_, share).Dict, share / kSampleListName);
  EXPECT_EQ(LoadSettings(folder_).Dict, fs::path()) << "no sample beside the settings";
}

// The prize is text of the file as paths are: code page 936 on Windows, where a file that
// an earlier version wrote holds it in UTF-8 and still reads.
TEST_F(SettingsTest, ThePrizeIsTheSystemsSettingsTextAndEarlierFilesStillRead) {
  SaveSettings(folder_, {"", "", "三等奖", false});
#ifdef _WIN32
  const std::string prizeText = "\xC8\xFD\xB5\xC8\xBD\xB1";
#else
  const std::string prizeText = "三等奖";
#endif
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\nPrize=" + prizeText + "\r\n");
  EXPECT_EQ(LoadSettings(folder_).Prize, "三等奖");

  WriteBytes(Ini(), "[Option]\r\nPrize=\xE4\xB8\x80\xE7\xAD\x89\xE5\xA5\x96\r\n");  // UTF-8
  EXPECT_EQ(LoadSettings(folder_).Prize, "一等奖");
  WriteBytes(Ini(), "[Option]\r\nPrize=\xFF\xFE\r\n");  // text in neither encoding
  // Undecodable bytes give an empty prize rather than broken text or a failed load.
  EXPECT_EQ(LoadSettings(folder_).Prize, "");
}

TEST_F(SettingsTest, APrizeTheFileCannotHoldIsNotRemembered) {
  // Puts a real prize into the file first, so the next save has an old value to replace. On
  // Windows the new one cannot be stored, and the old prize must not survive in its place.
  SaveSettings(folder_, {"", "", "一等奖", false});
  SaveSettings(folder_, {"", "", "명단", false});  // Hangul: outside code page 936
#ifdef _WIN32
  EXPECT_EQ(LoadSettings(folder_).Prize, "");
#else
  EXPECT_EQ(LoadSettings(folder_).Prize, "명단");
#endif
}

// --- The prize plan ------------------------------------------------------------------------

TEST_F(SettingsTest, AFileWithoutPrizesGivesAnEmptyPlan) {
  EXPECT_TRUE(LoadPrizePlan(folder_).Plan.empty());  // no file at all
  // The Prize key in [Option] is the remembered prize, not a plan line; plan lines are numbered
  // keys in [Prizes]. It must be neither loaded as a plan entry nor reported as skipped.
  WriteBytes(Ini(), "[Option]\r\nPrize=一等奖\r\n");
  const LoadedPrizePlan loaded = LoadPrizePlan(folder_);
  EXPECT_TRUE(loaded.Plan.empty());
  EXPECT_TRUE(loaded.Skipped.empty());
}

TEST_F(SettingsTest, APlanComesBackOnTheNextRunAndShrinksWithoutStaleKeys) {
  WriteBytes(Ini(), "; mine\r\n[Option]\r\nDict=\r\nPrize=x\r\n[Extra]\r\ny=1\r\n");
  const PrizePlan plan = {{"三等奖", 30, 10, ""},
                          {"二等奖", 10, 5, ""},
                          {"一等奖", 3, 1, ""},
                          {"特别奖", 2, 2, "技术部 市场部"},
                          {"幸运奖", 20, 10, "-总经办"}};
  EXPECT_EQ(SavePrizePlan(folder_, plan), std::nullopt);
  EXPECT_EQ(LoadPrizePlan(folder_).Plan, plan);

  // Fewer prizes in a new order: the keys are numbered by position, so plan[2] becomes Prize1 and
  // plan[0] becomes Prize2. Prize3 to Prize5 from the first save have to disappear, or the next
  // load would bring them back.
  const PrizePlan shorter = {plan[2], plan[0]};
  EXPECT_EQ(SavePrizePlan(folder_, shorter), std::nullopt);
  EXPECT_EQ(LoadPrizePlan(folder_).Plan, shorter);
  // The section goes at the end of the file and the rest stays byte for byte. An empty fourth
  // field is dropped together with its bar: {"一等奖", 3, 1, ""} is written as "一等奖|3|1".
  EXPECT_EQ(ReadBytes(Ini()),
            "; mine\r\n[Option]\r\nDict=\r\nPrize=x\r\n[Extra]\r\ny=1\r\n"
            "[Prizes]\r\nPrize1=" +
                IniTextFromUtf8("一等奖|3|1").value() +
                "\r\nPrize2=" + IniTextFromUtf8("三等奖|30|10").value() + "\r\n");
  EXPECT_EQ(ReadProfileString(Ini(), "Option", "Prize"), "x");

  EXPECT_EQ(SavePrizePlan(folder_, {}), std::nullopt);
  EXPECT_TRUE(LoadPrizePlan(folder_).Plan.empty());
}

TEST_F(SettingsTest, ARefusedPlanIsNotWritten) {
  const std::string before = "[Prizes]\r\nPrize1=a|1|1\r\n";
  WriteBytes(Ini(), before);
  // The first entry is valid and the second has a bar in its name, the character that separates
  // the fields. One bad entry refuses the whole plan, so even the valid "b" does not replace the
  // old Prize1.
  const std::optional<PlanProblem> problem =
      SavePrizePlan(folder_, {{"b", 1, 1, ""}, {"c|d", 1, 1, ""}});
  // ASSERT ends the test on an empty optional, which the next lines would otherwise dereference.
  ASSERT_TRUE(problem);
  // Index counts from zero, so 1 is the second entry, "c|d".
  EXPECT_EQ(problem->Index, 1u);
  EXPECT_EQ(problem->Problem, PrizeProblem::kBarInName);
  EXPECT_EQ(ReadBytes(Ini()), before);
}

// On Windows the plan is code page 936, as the rest of the file; a plan line that Notepad
// saved in UTF-8 still reads.
TEST_F(SettingsTest, ThePlanIsTheSystemsSettingsText) {
  // With a non-empty fourth field the line gets its third bar, giving four fields.
  ASSERT_EQ(SavePrizePlan(folder_, {{"特等奖", 1, 1, "市场部"}}), std::nullopt);
#ifdef _WIN32
  EXPECT_EQ(ReadBytes(Ini()),
            "[Prizes]\r\nPrize1=\xCC\xD8\xB5\xC8\xBD\xB1|1|1|\xCA\xD0\xB3\xA1\xB2\xBF\r\n");
#else
  EXPECT_EQ(ReadBytes(Ini()), "[Prizes]\r\nPrize1=特等奖|1|1|市场部\r\n");
#endif
  // Prize1 is readable and Prize2 starts with a byte that is not text in either encoding. Lines
  // are judged one by one: the bad one is reported by its key, and the good one is still loaded.
  WriteBytes(Ini(), "[Prizes]\r\nPrize1=特等奖|1|1\r\nPrize2=\xFF|1|1\r\n");
  const LoadedPrizePlan loaded = LoadPrizePlan(folder_);
  EXPECT_EQ(loaded.Plan, (PrizePlan{{"特等奖", 1, 1, ""}}));
  ASSERT_EQ(loaded.Skipped.size(), 1u);
  EXPECT_EQ(loaded.Skipped[0].Key, "Prize2");
  EXPECT_EQ(loaded.Skipped[0].Problem, PrizeProblem::kNotText);
}

TEST_F(SettingsTest, TheSoundsKeysComeBackAndAreWrittenOnlyOnceSet) {
  RememberedFiles files = LoadSettings(folder_);
  EXPECT_TRUE(files.Sound);
  EXPECT_EQ(files.Volume, 80);
  EXPECT_TRUE(files.Music.empty());
  // These are the defaults just loaded from a folder without a file, so none of the three sound
  // keys is added.
  SaveSettings(folder_, files);
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\n");

  const fs::path music = folder_ / u8"开场 音乐.mp3";
  WriteBytes(music, "ID3");
  files.Sound = false;
  files.Volume = 35;
  files.Music = music;
  EXPECT_TRUE(SaveSettings(folder_, files).empty());
  // Keys that are not in the file yet are added after the existing ones, in the order Sound,
  // Volume, Music.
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

TEST_F(SettingsTest, TheOwnPictureAndThePlaqueComeBackAndAreWrittenOnlyOnceSet) {
  const fs::path picture = folder_ / "stage.jpg";
  WriteBytes(picture, "jpeg");
  RememberedFiles files = LoadSettings(folder_);
  EXPECT_FALSE(files.UseBackground);
  EXPECT_FALSE(files.PlaqueHidden);
  files.Background = picture;
  SaveSettings(folder_, files);
  // The path key is written as it always was; the new keys only once they are set.
  EXPECT_EQ(ReadBytes(Ini()),
            "[Option]\r\nDict=\r\nBackground=" + IniTextFromPath(picture).value() + "\r\n");
  files.UseBackground = true;
  files.PlaqueHidden = true;
  SaveSettings(folder_, files);
  // Searching for both lines as one string also checks that they are adjacent and in this order.
  EXPECT_NE(ReadBytes(Ini()).find("UseBackground=1\r\nPlaque=hidden\r\n"), std::string::npos);
  files = LoadSettings(folder_);
  EXPECT_TRUE(files.UseBackground);
  EXPECT_TRUE(files.PlaqueHidden);

  // Use and Plaque are the raw texts put into the file; Used and Hidden are what loading must make
  // of them. The match is exact: "yes" does not count as "1", nor "HIDDEN" as "hidden". A "1"
  // without its picture also loads as false.
  const struct {
    const char* Case;
    std::string Use, Plaque;
    bool PictureThere, Used, Hidden;
  } cases[] = {
      {"set", "1", "hidden", true, true, true},
      {"not set", "0", "top", true, false, false},
      {"written by hand", "yes", "HIDDEN", true, false, false},
      {"the picture gone", "1", "top", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    // The picture is not created again afterwards, so the case without it has to stay last in the
    // table.
    if (!c.PictureThere) fs::remove(picture);
    WriteBytes(Ini(), "[Option]\r\nBackground=" + picture.string() + "\r\nUseBackground=" + c.Use +
                          "\r\nPlaque=" + c.Plaque + "\r\n");
    files = LoadSettings(folder_);
    EXPECT_EQ(files.UseBackground, c.Used);
    EXPECT_EQ(files.PlaqueHidden, c.Hidden);
  }
}

TEST_F(SettingsTest, AVolumeOrSoundWrittenByHandIsReadSafely) {
  // Sound goes off for "0" alone; an empty value or "yes" leaves it on. Volume accepts 0 to 100
  // with leading zeros or surrounding spaces, so "0050" and " 50 " give 50. Anything else falls
  // back to the default instead of the nearest limit: "101" gives 80, not 100.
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

TEST_F(SettingsTest, TheCheckInKeysComeBackAndAreWrittenOnlyOnceSet) {
  RememberedFiles files = LoadSettings(folder_);
  EXPECT_FALSE(files.CheckInOnly);
  EXPECT_EQ(files.CheckInAddress, "");
  EXPECT_EQ(files.CheckInPort, 8080);
  SaveSettings(folder_, files);
  EXPECT_EQ(ReadBytes(Ini()), "[Option]\r\nDict=\r\nBackground=\r\n");

  files.CheckInOnly = true;
  files.CheckInAddress = "192.168.1.20";
  files.CheckInPort = 8090;
  SaveSettings(folder_, files);
  // An address and a port that differ from their defaults are written along with the flag, each
  // under its own key.
  EXPECT_EQ(ReadBytes(Ini()),
            "[Option]\r\nDict=\r\nBackground=\r\nCheckInOnly=1\r\n"
            "CheckInAddress=192.168.1.20\r\nCheckInPort=8090\r\n");
  files = LoadSettings(folder_);
  EXPECT_TRUE(files.CheckInOnly);
  EXPECT_EQ(files.CheckInAddress, "192.168.1.20");
  EXPECT_EQ(files.CheckInPort, 8090);
}

TEST_F(SettingsTest, CheckInKeysWrittenByHandAreReadSafely) {
  const struct {
    const char* Only;
    const char* Address;
    const char* Port;
    bool ExpectedOnly;
    const char* ExpectedAddress;
    int ExpectedPort;
  } cases[] = {
      {"1", "127.0.0.1", "8081", true, "127.0.0.1", 8081},
      {"0", "", "", false, "", 8080},
      {"yes", "localhost", "0", false, "", 8080},
      {"1", "10.0.0.256", "65536", true, "", 8080},
      {"1", "10.0.0.5", "80x", true, "10.0.0.5", 8080},
      {"1", "fe80::1", "99999999999", true, "", 8080},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Address) + ":" + c.Port);
    WriteBytes(Ini(), std::string("[Option]\r\nCheckInOnly=") + c.Only +
                          "\r\nCheckInAddress=" + c.Address + "\r\nCheckInPort=" + c.Port + "\r\n");
    const RememberedFiles files = LoadSettings(folder_);
    EXPECT_EQ(files.CheckInOnly, c.ExpectedOnly);
    EXPECT_EQ(files.CheckInAddress, c.ExpectedAddress);
    EXPECT_EQ(files.CheckInPort, c.ExpectedPort);
  }
}

}  // namespace
}  // namespace tovrani
