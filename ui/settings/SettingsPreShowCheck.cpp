// The settings window's pre-show check: what it asks core/PreShowCheck, what it finds out
// itself about the files it writes and the picture, and when the check's dialog opens. The
// lines' words are in PreShowCheckDialog.cpp.
#include <QFileInfo>
#include <QSize>
#include <QStringList>
#include <algorithm>
#include <exception>

#include "core/FileReader.h"
#include "core/PreShowCheck.h"
#include "core/Settings.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileMessages.h"
#include "platform/PictureLoader.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "ui/settings/PrizePlanDialog.h"
#include "ui/settings/SettingsWindow.h"

namespace tovrani {

namespace {

// A file the program will write: its folder takes new files, and the file, if there, is
// not read-only.
bool CanWrite(const std::filesystem::path& file) {
  if (!CanWriteInFolder(DisplayPath(file.parent_path()))) return false;
  const QFileInfo info(DisplayPath(file));
  return !info.exists() || (info.isFile() && info.isWritable());
}

std::vector<Entry> Utf8EntrantsOf(const EntryPool& pool) {
  std::vector<Entry> entrants;
  entrants.reserve(pool.Entries.size());
  for (const Entry& entry : pool.Entries)
    entrants.push_back({DecodeText(entry.Name, pool.Encoding).toStdString(),
                        DecodeText(entry.Remark, pool.Encoding).toStdString()});
  return entrants;
}

}  // namespace

std::vector<Entry> SettingsWindow::ReadEntrantsNow() const {
  return Utf8EntrantsOf(BuildPool(ListPath->Path()).Pool);
}

std::vector<Entry> SettingsWindow::EntrantsOfPool() const { return Utf8EntrantsOf(pool_); }

std::vector<PreShowLine> SettingsWindow::PreShowCheckLines(const std::vector<Entry>& entrants,
                                                           const QString& listProblem) {
  const PlanStanding standing =
      CheckPlan(entrants, plan_, evening_.Rows(), SkipWinners->isChecked());
  FileChecks files;
  files.ListProblem = listProblem;
  files.RecordFile = DisplayPath(evening_.Record());
  files.RecordWritable = CanWrite(evening_.Record());
  const std::filesystem::path settingsFile = PathFromQString(settingsFolder_) / kSettingsFileName;
  files.SettingsFile = DisplayPath(settingsFile);
  files.SettingsWritable = CanWrite(settingsFile);
  if (OwnPicture->isChecked() && !IsBlankPath(PicturePath->text())) {
    const std::filesystem::path picture = PicturePath->Path();
    files.Picture = DisplayPath(picture);
    if (!RegularFileExists(picture)) {
      files.PictureProblem = QStringLiteral("文件不存在，将显示默认图片 · %1").arg(files.Picture);
    } else {
      try {
        // A small decoding is enough to know that the file is a picture we can show.
        LoadPicture(picture, QSize(64, 64));
      } catch (const std::exception& error) {
        files.PictureProblem = ErrorText(error);
      }
    }
  }
  std::vector<PreShowLine> lines = PreShowLines(plan_, standing, files);
  if (std::optional<PreShowLine> seal = PreShowSealLine()) lines.push_back(*seal);
  // A sealed evening draws from its seal: how many are checked in now changes nothing.
  if (!evening_.Sealed() || evening_.TheNotary()->Unused())
    if (std::optional<PreShowLine> checkIn = PreShowCheckInLine(entrants))
      lines.push_back(*checkIn);
  return lines;
}

void SettingsWindow::ShowPreShowCheck() {
  std::vector<Entry> entrants;
  QString listProblem;
  if (IsBlankPath(ListPath->text())) {
    listProblem = QStringLiteral("还没有导入抽奖名单");
  } else {
    try {
      entrants = ReadEntrantsNow();
    } catch (const FileError& error) {
      listProblem = DescribeFileError(error);
    }
  }
  try {
    evening_.ReadRecord();
  } catch (const FileError&) {
    // The counts the evening knows stand; 开始抽奖 says what is wrong with the record.
  }
  PreShowCheckDialog dialog(PreShowCheckLines(entrants, listProblem),
                            PreShowCheckDialog::Opened::kByButton, this);
  Dialogs().RunDialog(dialog);
}

bool SettingsWindow::PassPreShowCheck() {
  const std::vector<PreShowLine> lines = PreShowCheckLines(EntrantsOfPool(), QString());
  QStringList problems;
  for (const PreShowLine& line : lines)
    if (line.Problem) problems << line.Text;
  // Problems the organiser already chose to start with, word for word, do not stop every
  // later 开始抽奖 (an Esc for a speech between prizes); a new or changed one does.
  const bool seenBefore = std::all_of(problems.begin(), problems.end(), [&](const QString& p) {
    return startedDespite_.contains(p);
  });
  if (seenBefore) return true;
  PreShowCheckDialog dialog(lines, PreShowCheckDialog::Opened::kBeforeStart, this);
  if (Dialogs().RunDialog(dialog) != QDialog::Accepted) return false;
  startedDespite_ = problems;
  return true;
}

void SettingsWindow::ShowMatchesIn(PrizePlanDialog& dialog) const {
  if (IsBlankPath(ListPath->text())) return;
  try {
    dialog.SetEntrants(ReadEntrantsNow());
  } catch (const FileError&) {
    // No count under 参与范围: the line under the list's path says what is wrong with it.
  }
}

}  // namespace tovrani
