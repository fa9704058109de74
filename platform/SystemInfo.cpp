#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tovrani {
namespace {
std::optional<QSize> screenForTests;
std::optional<QString> folderForTests;
}  // namespace

QSize ScreenSize(const QWidget* near) {
  if (screenForTests) return *screenForTests;
  const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(1024, 768);
}

void SetScreenSizeForTests(std::optional<QSize> size) { screenForTests = size; }

bool FileExists(const QString& file) {
  const QFileInfo info(file);
  return !file.isEmpty() && info.exists() && info.isFile();
}

QString ProgramFolder() {
  if (folderForTests) return *folderForTests;
  QString folder = QCoreApplication::applicationDirPath();
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

void SetProgramFolderForTests(std::optional<QString> folder) { folderForTests = folder; }

}  // namespace tovrani
