#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QWidget>

#include "core/Settings.h"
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

}  // namespace

QSize ScreenSize(const QWidget* near) {
  if (screenForTests) return *screenForTests;
  const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(1024, 768);
}

void SetScreenSizeForTests(std::optional<QSize> size) { screenForTests = size; }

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

QString SettingsFolder() {
  const QString program = ProgramFolder();
  if (!BelongsToTheSystem(program) && CanWriteInFolder(program)) return program;
  const QString config = ConfigFolder();
  QDir().mkpath(config);  // a failure shows when the settings are saved, with the path
  return config;
}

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
