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
#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "core/CheckInRecord.h"
#include "core/FileWriting.h"
#include "core/Notary.h"
#include "core/PathText.h"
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

// "甲、乙和丙", as the things are said in one sentence.
QString Listed(QStringList items) {
  if (items.size() < 2) return items.join(QString());
  const QString last = items.takeLast();
  return items.join(QStringLiteral("、")) + QStringLiteral("和") + last;
}

QString MovedEveningNotice(const QString& program, const QString& config,
                           const QStringList& copied) {
  return QStringLiteral(
             "程序所在的文件夹“%1”不能写入，其中的%2已复制到“%3”，"
             "接着使用；之后的设置和中奖者都保存在那里。")
      .arg(Shown(program), Listed(copied), Shown(config));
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

namespace {

namespace fs = std::filesystem;

// The last write to a file, or to any file in a folder (a folder's own time changes with a
// copy or a rename made into it, and Windows keeps it apart from its files'); a folder with
// no file has its own. None when it cannot be read.
std::optional<fs::file_time_type> NewestWrite(const fs::path& item) {
  std::error_code error;
  const fs::file_time_type own = fs::last_write_time(item, error);
  if (error) return std::nullopt;
  if (!fs::is_directory(item, error)) return error ? std::nullopt : std::optional(own);
  std::optional<fs::file_time_type> newest;
  for (fs::recursive_directory_iterator it(item, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file(error) || error) continue;
    const fs::file_time_type time = fs::last_write_time(it->path(), error);
    if (error) return std::nullopt;
    newest = newest ? std::max(*newest, time) : time;
  }
  if (error) return std::nullopt;
  return newest ? newest : own;
}

// A folder is copied under a passing name and then given its own, so a copy cut short is
// never read as the evening's folder.
bool CopyFolder(const fs::path& source, const fs::path& target) {
  fs::path passing = target;
  passing += ".copying";
  std::error_code error;
  fs::remove_all(passing, error);
  fs::copy(source, passing, fs::copy_options::recursive, error);
  if (!error && MoveWithoutReplacing(passing, target) == 0) return true;
  fs::remove_all(passing, error);
  return false;
}

}  // namespace

// An evening begun where the program now cannot write (a USB stick made read-only, a folder
// whose rights changed) goes on in the configuration folder: its settings, its records and
// its 公证 folder, which only mean something together. An older one there is from the last
// time the program folder could not be written: it is kept beside, never overwritten, and a
// folder is never merged into another (two seals' files in one folder would prove nothing).
QStringList CopyEarlierEvening(const QString& program, const QString& config) {
  QStringList copied;
  const fs::path from = PathFromQString(program), to = PathFromQString(config);
  const struct {
    fs::path Name;
    const char* Shown;
    const char* KeptAs;  // the older one in the configuration folder; none: replaced
  } items[] = {
      {fs::path(kSettingsFileName), "设置文件 Kelvara.ini", nullptr},
      {fs::path(kWinnersRecordName), "中奖记录", "中奖记录-此前.csv"},
      {fs::path(kCheckInRecordName), "签到记录", "签到记录-此前.csv"},
      {PathFromUtf8(kNotaryFolderName), "公证文件夹", "公证-此前"},
  };
  for (const auto& item : items) {
    const fs::path source = from / item.Name, target = to / item.Name;
    std::error_code error;
    const bool folder = fs::is_directory(source, error);
    if (!folder && !RegularFileExists(source)) continue;
    if (fs::exists(target, error)) {
      const auto sourceTime = NewestWrite(source), targetTime = NewestWrite(target);
      if (!sourceTime || !targetTime || *sourceTime <= *targetTime) continue;
      if (item.KeptAs) {
        try {
          ArchiveRecord(target, item.KeptAs);
        } catch (const RecordWriteError&) {
          continue;  // what is there is kept rather than replaced
        }
      }
    }
    // A fresh copy is newer than its source, so it is copied once.
    const bool done =
        folder ? CopyFolder(source, target)
               : fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    if (done) copied << QString::fromUtf8(item.Shown);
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
