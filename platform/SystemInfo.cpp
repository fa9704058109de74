#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QWidget>
#include <filesystem>
#include <utility>

#include "core/Settings.h"
#include "core/WinnersRecord.h"
#include "platform/TextCodec.h"

namespace tovrani {
namespace {
std::optional<QSize> screenForTests;
std::optional<QString> folderForTests;
std::optional<QString> configForTests;

QString WithSeparator(QString folder) {
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

bool BelongsToTheSystem(const QString& folder) {
#ifdef _WIN32
  Q_UNUSED(folder);
  return false;  // Windows' access lists keep C:\Program Files from a user; the try tells.
#else
  return folder.startsWith(QStringLiteral("/usr/"));
#endif
}

QString settingsNotice;

QString Shown(const QString& folder) { return QDir::toNativeSeparators(folder); }

QString UnmadeFolderNotice(const QString& config) {
  return QStringLiteral(
             "程序所在的文件夹不能写入，保存设置和中奖记录的文件夹“%1”也无法建立"
             "（可能没有权限，或同名的文件已经存在）。\n这次的设置和中奖者将无法保存。")
      .arg(Shown(config));
}

QString MovedEveningNotice(const QString& program, const QString& config,
                           const QStringList& copied) {
  return QStringLiteral(
             "程序所在的文件夹“%1”不能写入，其中的%2已复制到“%3”，"
             "接着使用；之后的设置和中奖者都保存在那里。")
      .arg(Shown(program), copied.join(QStringLiteral("和")), Shown(config));
}

}  // namespace

QSize ScreenSize(const QWidget* near) {
  if (screenForTests) return *screenForTests;
  const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(1024, 768);
}

void SetScreenSizeForTests(std::optional<QSize> size) { screenForTests = size; }

std::string TimeNow() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

QString ProgramFolder() {
  if (folderForTests) return *folderForTests;
  return WithSeparator(QCoreApplication::applicationDirPath());
}

void SetProgramFolderForTests(std::optional<QString> folder) { folderForTests = folder; }

bool CanWriteInFolder(const QString& folder) {
  if (!QFileInfo(folder).isDir()) return false;
  QTemporaryFile probe(WithSeparator(folder) + QStringLiteral(".tovrani-XXXXXX"));
  return probe.open();  // removed again when the probe goes
}

QString ConfigFolder() {
  if (configForTests) return *configForTests;
#ifdef _WIN32
  // The roaming profile, as settings of a Windows program go.
  QString base = qEnvironmentVariable("APPDATA");
  if (base.isEmpty())
    base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return WithSeparator(QDir::fromNativeSeparators(base)) + QStringLiteral("Tovrani/");
#else
  // $XDG_CONFIG_HOME, or ~/.config.
  return WithSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
         QStringLiteral("tovrani/");
#endif
}

void SetConfigFolderForTests(std::optional<QString> folder) { configForTests = folder; }

QString SeedFolder() { return ConfigFolder() + QStringLiteral("seeds/"); }

QString SettingsFolder() {
  const QString program = ProgramFolder();
  if (!BelongsToTheSystem(program) && CanWriteInFolder(program)) return program;
  const QString config = ConfigFolder();
  if (!QDir().mkpath(config)) {
    settingsNotice = UnmadeFolderNotice(config);
    return config;
  }
  const QStringList copied = CopyEarlierEvening(program, config);
  if (!copied.isEmpty()) settingsNotice = MovedEveningNotice(program, config, copied);
  return config;
}

// An evening begun where the program now cannot write (a USB stick made read-only, a folder
// whose rights changed) goes on in the configuration folder. An older record there is from
// the last time the program folder could not be written: its winners are kept, never
// overwritten.
QStringList CopyEarlierEvening(const QString& program, const QString& config) {
  namespace fs = std::filesystem;
  QStringList copied;
  const fs::path from = PathFromQString(program), to = PathFromQString(config);
  const struct {
    fs::path Name;
    const char* Shown;
  } files[] = {{fs::path(kSettingsFileName), "设置文件 Kelvara.ini"},
               {fs::path(kWinnersRecordName), "中奖记录"}};
  for (const auto& file : files) {
    const fs::path source = from / file.Name, target = to / file.Name;
    if (!RegularFileExists(source)) continue;
    std::error_code error;
    if (fs::exists(target, error)) {
      const auto sourceTime = fs::last_write_time(source, error);
      if (error || sourceTime <= fs::last_write_time(target, error) || error) continue;
      if (file.Name == fs::path(kWinnersRecordName)) {
        try {
          ArchiveRecord(target, "中奖记录-此前.csv");
        } catch (const RecordWriteError&) {
          continue;  // the winners there are kept rather than replaced
        }
      }
    }
    // A fresh copy is newer than its source, so it is copied once.
    if (fs::copy_file(source, target, fs::copy_options::overwrite_existing, error))
      copied << QString::fromUtf8(file.Shown);
  }
  return copied;
}

QString TakeSettingsFolderNotice() { return std::exchange(settingsNotice, QString()); }

QString SampleListFolder() {
  const QString program = ProgramFolder();
  const QString sampleName = QString::fromUtf8(reinterpret_cast<const char*>(kSampleListName));
  if (RegularFileExists(PathFromQString(program + sampleName))) return program;
#ifndef _WIN32
  const QString share =
      WithSeparator(QDir::cleanPath(program + QStringLiteral("../share/tovrani")));
  if (RegularFileExists(PathFromQString(share + sampleName))) return share;
#endif
  return program;
}

}  // namespace tovrani
