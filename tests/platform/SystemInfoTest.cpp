// Where the settings live: beside the program while the program may write there, else in
// the user's configuration folder; and where the sample list of an installed program is.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <string>

#include "core/CheckInRecord.h"
#include "core/Settings.h"
#include "core/WinnersRecord.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "tests/SystemForTests.h"

namespace tovrani {
namespace {

// Checks where the settings, the earlier evening's files and the sample list are looked for, using
// real folders under a fresh temporary directory. SetUp points the configuration folder at a path
// that doesn't exist yet. Most tests then set the program folder, call SettingsFolder or
// SampleListFolder, and compare the answer with what is on disk. Two others pass a pair of folders
// straight to CopyEarlierEvening. The folder overrides live outside the fixture object, so
// TearDown has to clear both or the next test would inherit them.
class SettingsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    root_ = temp_.path() + u'/';
    // Only named here, not made: the first test counts on its absence, and others check that
    // SettingsFolder makes it. The trailing slash lets file names be appended directly.
    config_ = root_ + QStringLiteral("配置/tovrani/");
    SetConfigFolderForTests(config_);
  }
  void TearDown() override {
    SetProgramFolderForTests(std::nullopt);
    SetConfigFolderForTests(std::nullopt);
  }
  // Parent folders are made too, and a folder that already exists counts as success. The result
  // ends in a slash, so callers append file names to it directly. The check is an EXPECT because
  // an ASSERT can't be used in a function that returns a value.
  QString MakeFolder(const QString& name) {
    EXPECT_TRUE(QDir().mkpath(root_ + name));
    return root_ + name + u'/';
  }
  // Opening for writing creates the file empty, and would empty one already there. A failed ASSERT
  // leaves only this helper; the test itself runs on.
  static void Touch(const QString& file) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  }
  // Without the Text flag the bytes go out as given, so \r\n stays \r\n on every system. The file
  // is closed when the function returns, so the next step reads the full text and may set its
  // time.
  static void WriteText(const QString& file, const char* text) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
  }
  // A file that can't be opened reads as "(none)", so a missing file differs from an empty one and
  // shows up clearly in a failed comparison.
  static std::string ReadText(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string("(none)");
  }

  QTemporaryDir temp_;
  QString root_, config_;
};

TEST_F(SettingsFolderTest, AWritableProgramFolderKeepsTheSettingsBesideTheProgram) {
  const QString program = MakeFolder(QStringLiteral("抽奖"));
  SetProgramFolderForTests(program);
  EXPECT_TRUE(CanWriteInFolder(program));
  EXPECT_EQ(SettingsFolder(), program);
  EXPECT_FALSE(QFileInfo::exists(config_)) << "nothing is made in the configuration folder";
  // Hidden entries are listed too, so a leftover trial file with a leading dot would also be
  // found.
  EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList())
      << "the try leaves nothing behind";
}

TEST_F(SettingsFolderTest, AProgramFolderThatCannotBeWrittenSendsThemToTheConfigFolder) {
  // A program "folder" that is a file can be written by nobody, on any system.
  Touch(root_ + QStringLiteral("tovrani.exe"));
  SetProgramFolderForTests(root_ + QStringLiteral("tovrani.exe/"));
  EXPECT_FALSE(CanWriteInFolder(root_ + QStringLiteral("tovrani.exe/")));
  EXPECT_EQ(SettingsFolder(), config_);
  EXPECT_TRUE(QFileInfo(config_).isDir()) << "made when it is needed";
}

TEST_F(SettingsFolderTest, AReadOnlyProgramFolderSendsThemToTheConfigFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows ignores a folder's read-only attribute: only an access list keeps a "
                  "folder from being written";
#else
  if (RunningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  const QString program = MakeFolder(QStringLiteral("bin"));
  // Without the owner's write permission no file can be made inside; the execute permission stays
  // so that the folder can still be entered.
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
  SetProgramFolderForTests(program);
  // The answer is taken while the folder is read-only and compared only after the permissions are
  // back.
  const QString settings = SettingsFolder();
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(settings, config_);
#endif
}

TEST_F(SettingsFolderTest, AnEarlierEveningInAReadOnlyProgramFolderGoesOnInTheConfigFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows ignores a folder's read-only attribute";
#else
  if (RunningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  const QString program = MakeFolder(QStringLiteral("U 盘"));
  const QString record = QString::fromUtf8(reinterpret_cast<const char*>(kWinnersRecordName));
  // The evening's files have to be written before the folder is made read-only below, or the test
  // couldn't create them.
  WriteText(program + QString::fromLatin1(kSettingsFileName), "[Option]\r\nPrize=一等奖\r\n");
  WriteText(program + record, "时间,奖项,名字\r\n2026-12-15 20:01:02,一等奖,张三\r\n");
  const QString checkIns = QString::fromUtf8(reinterpret_cast<const char*>(kCheckInRecordName));
  WriteText(program + checkIns, "时间,名字\r\n2026-12-15 19:50:00,张三\r\n");
  QDir(program).mkpath(QStringLiteral("公证"));
  WriteText(program + QStringLiteral("公证/封存.txt"), "seal");
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
  SetProgramFolderForTests(program);
  // Two rounds: the first call has an evening to copy and leaves a notice, which Take hands out.
  // The second call finds the copies in place and must leave no new notice.
  const QString settings = SettingsFolder();
  const QString notice = TakeSettingsFolderNotice();
  const QString again = SettingsFolder();
  const QString secondNotice = TakeSettingsFolderNotice();
  // Write permission comes back before the checks, because the temporary directory can't delete
  // the files inside a read-only folder.
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  EXPECT_EQ(settings, config_);
  EXPECT_EQ(again, config_);
  // Comparing with the program folder's own file also shows that it was copied, not moved: a moved
  // original would read as "(none)".
  EXPECT_EQ(ReadText(config_ + record), ReadText(program + record));
  EXPECT_EQ(ReadText(config_ + QString::fromLatin1(kSettingsFileName)),
            ReadText(program + QString::fromLatin1(kSettingsFileName)));
  EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(program))) << notice.toStdString();
  EXPECT_TRUE(notice.contains(QStringLiteral("中奖记录"))) << notice.toStdString();
  EXPECT_EQ(ReadText(config_ + checkIns), ReadText(program + checkIns));
  EXPECT_EQ(ReadText(config_ + QStringLiteral("公证/封存.txt")), "seal");
  EXPECT_TRUE(notice.contains(QStringLiteral("签到记录和公证文件夹"))) << notice.toStdString();
  EXPECT_TRUE(secondNotice.isEmpty()) << "said once: " << secondNotice.toStdString();
#endif
}

TEST_F(SettingsFolderTest, EarlierFilesAreCopiedOnlyOverOlderOnesAndNoWinnerIsLost) {
  namespace fs = std::filesystem;
  const QString record = QString::fromUtf8(reinterpret_cast<const char*>(kWinnersRecordName));
  const QString archived = QStringLiteral("中奖记录-此前.csv");
  // Two hours is far more than the coarsest time step of common file systems, so older and newer
  // can't be confused by rounding.
  const fs::file_time_type earlier = fs::file_time_type::clock::now() - std::chrono::hours(2);
  struct Case {
    const char* Title;
    const char* InConfig;  // the config folder's record, or nothing
    bool ConfigIsNewer;
    const char* Expected;  // the config folder's record afterwards
    // Whether the record the config folder had before is kept under the archive name.
    bool Archived;
  } cases[] = {
      {"nothing there yet", nullptr, false, "stick", false},
      {"an older copy there", "old", false, "stick", true},
      {"a newer record there, where the evening went on", "newer", true, "newer", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    const QString program = MakeFolder(QStringLiteral("stick%1").arg(n));
    // The number goes up only here, so both folders of a case share it (stick0 with config0) and
    // no case sees the files of another.
    const QString config = MakeFolder(QStringLiteral("config%1").arg(n++));
    WriteText(program + record, "stick");
    if (c.InConfig) {
      WriteText(config + record, c.InConfig);
      // Only the losing side is set back; the other keeps the time it was just written. In the
      // second case the config record becomes two hours old and the stick's replaces it; in the
      // third the stick's is the old one and nothing is copied.
      fs::last_write_time(PathFromQString((c.ConfigIsNewer ? program : config) + record), earlier);
    }
    // Called directly with both folders, so no read-only folder is needed and the test also runs
    // on Windows and as root.
    const QStringList copied = CopyEarlierEvening(program, config);
    EXPECT_EQ(ReadText(config + record), c.Expected);
    // The list names what was copied, without the .csv ending. Expected is compared with a
    // std::string so that the text counts, not the pointer.
    EXPECT_EQ(copied, c.Expected == std::string("stick") ? QStringList{QStringLiteral("中奖记录")}
                                                         : QStringList{});
    EXPECT_EQ(QFileInfo::exists(config + archived), c.Archived);
    if (c.Archived) {
      EXPECT_EQ(ReadText(config + archived), c.InConfig) << "the older winners are kept";
    }
    EXPECT_TRUE(CopyEarlierEvening(program, config).isEmpty()) << "copied once";
  }
}

TEST_F(SettingsFolderTest, TheCheckInsAndTheNotaryFolderGoWithTheEvening) {
  namespace fs = std::filesystem;
  const QString checkIns = QString::fromUtf8(reinterpret_cast<const char*>(kCheckInRecordName));
  const QString seal = QStringLiteral("公证/封存.txt"), log = QStringLiteral("公证/公证记录.txt");
  const fs::file_time_type earlier = fs::file_time_type::clock::now() - std::chrono::hours(2);
  struct Case {
    const char* Title;
    const char* InConfig;  // the config folder's 公证 log and check-ins, or nothing
    bool ConfigIsNewer;
    const char* Expected;  // the config folder's afterwards
    bool KeptBeside;       // the older ones as 公证-此前 and 签到记录-此前.csv
  } cases[] = {
      {"nothing there yet", nullptr, false, "stick", false},
      {"an older evening there", "old", false, "stick", true},
      {"a newer evening there, where it went on", "newer", true, "newer", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    const QString program = MakeFolder(QStringLiteral("evening-stick%1").arg(n));
    const QString config = MakeFolder(QStringLiteral("evening-config%1").arg(n++));
    QDir(program).mkpath(QStringLiteral("公证"));
    // The test never writes the seal into the config folder, so finding it there afterwards shows
    // that the whole notary folder was copied.
    WriteText(program + seal, "seal");
    WriteText(program + log, "stick");
    WriteText(program + checkIns, "stick");
    if (c.InConfig) {
      QDir(config).mkpath(QStringLiteral("公证"));
      WriteText(config + log, c.InConfig);
      WriteText(config + checkIns, c.InConfig);
      // The older side has all its files set back: a single fresh file would make its notary
      // folder count as new.
      const QString older = c.ConfigIsNewer ? program : config;
      // A folder is as old as its newest file, whatever its own time says.
      for (const QString& item : {seal, log, checkIns})
        if (QFileInfo::exists(older + item))
          fs::last_write_time(PathFromQString(older + item), earlier);
    }
    const QStringList copied = CopyEarlierEvening(program, config);
    EXPECT_EQ(ReadText(config + log), c.Expected);
    EXPECT_EQ(ReadText(config + checkIns), c.Expected);
    const bool fromStick = c.Expected == std::string("stick");
    // True in the first two cases. In the third the config folder's newer log wins and the stick's
    // seal must stay out: the two folders are not mixed file by file.
    EXPECT_EQ(QFileInfo::exists(config + seal), fromStick || !c.InConfig) << "the folder whole";
    EXPECT_EQ(copied, fromStick
                          ? QStringList({QStringLiteral("签到记录"), QStringLiteral("公证文件夹")})
                          : QStringList{});
    EXPECT_EQ(QFileInfo::exists(config + QStringLiteral("公证-此前/公证记录.txt")), c.KeptBeside);
    EXPECT_EQ(QFileInfo::exists(config + QStringLiteral("签到记录-此前.csv")), c.KeptBeside);
    // No folder of this name may be left beside the finished copy.
    EXPECT_FALSE(QFileInfo::exists(config + QStringLiteral("公证.copying")));
    EXPECT_TRUE(CopyEarlierEvening(program, config).isEmpty()) << "copied once";
  }
}

TEST_F(SettingsFolderTest, AConfigFolderThatCannotBeMadeIsSaidSo) {
  Touch(root_ + QStringLiteral("tovrani.exe"));
  SetProgramFolderForTests(root_ + QStringLiteral("tovrani.exe/"));
  // A file where the folder should be: no one, root included, can make the folder.
  Touch(root_ + QStringLiteral("blocked"));
  const QString config = root_ + QStringLiteral("blocked/tovrani/");
  SetConfigFolderForTests(config);
  // The path is returned even though the folder can't be made; the trouble is told only through
  // the notice.
  EXPECT_EQ(SettingsFolder(), config);
  const QString notice = TakeSettingsFolderNotice();
  EXPECT_TRUE(notice.contains(QStringLiteral("无法建立"))) << notice.toStdString();
  EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(config))) << notice.toStdString();
  // The notice must speak of a folder that can't be made (无法建立), not of one that doesn't exist
  // (不存在).
  EXPECT_FALSE(notice.contains(QStringLiteral("不存在"))) << notice.toStdString();
}

TEST_F(SettingsFolderTest, TheSampleListIsBesideTheProgramOrInItsShareFolder) {
  const QString sampleName = QString::fromUtf8(reinterpret_cast<const char*>(kSampleListName));
  const QString portable = MakeFolder(QStringLiteral("portable"));
  Touch(portable + sampleName);
  SetProgramFolderForTests(portable);
  EXPECT_EQ(SampleListFolder(), portable);

  const QString bin = MakeFolder(QStringLiteral("usr/bin"));
  // Seen from usr/bin this is ../share/tovrani. Only this folder gets the list, so the answer
  // can't come from bin by chance.
  const QString share = MakeFolder(QStringLiteral("usr/share/tovrani"));
  Touch(share + sampleName);
  SetProgramFolderForTests(bin);
#ifdef _WIN32
  EXPECT_EQ(SampleListFolder(), bin) << "a Windows folder keeps it beside the program";
#else
  EXPECT_EQ(SampleListFolder(), share);
#endif
}

#ifndef _WIN32
TEST_F(SettingsFolderTest, TheConfigFolderFollowsXdgConfigHome) {
  // SetUp's override would otherwise hide the environment variable.
  SetConfigFolderForTests(std::nullopt);
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_ + QStringLiteral("xdg")));
  const QString config = ConfigFolder();
  // The environment belongs to the whole process, so the variable is changed only for the one call
  // and the result is compared afterwards.
  qputenv("XDG_CONFIG_HOME", saved);
  EXPECT_EQ(config, root_ + QStringLiteral("xdg/tovrani/"));
}
#endif

}  // namespace
}  // namespace tovrani
