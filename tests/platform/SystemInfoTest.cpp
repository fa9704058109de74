// Where the settings live: beside the program while the program may write there, else in
// the user's configuration folder; and where the sample list of an installed program is.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/Settings.h"
#include "platform/SystemInfo.h"
#include "tests/SystemForTests.h"

namespace tovrani {
namespace {

class SettingsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    root_ = temp_.path() + u'/';
    config_ = root_ + QStringLiteral("配置/tovrani/");
    SetConfigFolderForTests(config_);
  }
  void TearDown() override {
    SetProgramFolderForTests(std::nullopt);
    SetConfigFolderForTests(std::nullopt);
  }
  QString MakeFolder(const QString& name) {
    EXPECT_TRUE(QDir().mkpath(root_ + name));
    return root_ + name + u'/';
  }
  static void Touch(const QString& file) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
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
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
  SetProgramFolderForTests(program);
  const QString settings = SettingsFolder();
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(settings, config_);
#endif
}

TEST_F(SettingsFolderTest, TheSampleListIsBesideTheProgramOrInItsShareFolder) {
  const QString sampleName = QString::fromUtf8(reinterpret_cast<const char*>(kSampleListName));
  const QString portable = MakeFolder(QStringLiteral("portable"));
  Touch(portable + sampleName);
  SetProgramFolderForTests(portable);
  EXPECT_EQ(SampleListFolder(), portable);

  const QString bin = MakeFolder(QStringLiteral("usr/bin"));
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
  SetConfigFolderForTests(std::nullopt);
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_ + QStringLiteral("xdg")));
  const QString config = ConfigFolder();
  qputenv("XDG_CONFIG_HOME", saved);
  EXPECT_EQ(config, root_ + QStringLiteral("xdg/tovrani/"));
}
#endif

}  // namespace
}  // namespace tovrani
