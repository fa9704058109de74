// The settings window's exports of the evening's results: the workbook for HR
// (core/ResultsWorkbook) and the sheet on which the winners sign (platform/SignOffSheet).
// Both are made from the rows the evening knows, the record read again with its own
// reader; the record is never locked or changed by them.
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include "core/FileReader.h"
#include "core/ResultsWorkbook.h"
#include "platform/Dialogs.h"
#include "platform/FileMessages.h"
#include "platform/SignOffSheet.h"
#include "platform/TextCodec.h"
#include "ui/settings/SettingsWindow.h"

namespace tovrani {

namespace {

// The year comes first so that files named with this date sort in date order.
QString Today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

// Both exports start here. A false return means there was no row at all and `nothing` has already
// been shown, so the caller just returns. Each note begins with its own line break, so `notes` can
// be appended straight to the closing message, and adds nothing there when empty.
bool SettingsWindow::RowsToExport(std::vector<WinnerRow>& rows, QString& notes,
                                  const QString& nothing) {
  notes.clear();
  try {
    // The record is read before the rows are taken, so that they follow the file as it is now. A
    // failed read does not stop the export: it becomes a note, and the rows already in memory are
    // used.
    evening_.ReadRecord();
  } catch (const FileError& error) {
    notes += QStringLiteral("\r\n中奖记录“%1”现在无法读取（%2），导出的是本次运行中记下的中奖者。")
                 .arg(DisplayPath(WinnersRecord()), DescribeFileReason(error));
  }
  rows = evening_.Rows();
  if (rows.empty()) {
    InfoMessage(this, nothing);
    return false;
  }
  if (const std::size_t waiting = evening_.WaitingPeople())
    notes += QStringLiteral("\r\n另有 %1 位中奖者尚未写入中奖记录，已一并导出。").arg(waiting);
  return true;
}

// Suggests `name` in the winners record's own folder. A cancelled dialog gives nullopt, on which
// both callers end quietly with no file written.
std::optional<std::filesystem::path> SettingsWindow::ChooseExportFile(const QString& qtFilter,
                                                                      const QString& name,
                                                                      const QString& suffix) {
  const QString folder = DisplayPath(WinnersRecord().parent_path());
  const std::optional<QString> chosen =
      Dialogs().ChooseSaveFile(this, qtFilter, QDir(folder).filePath(name));
  if (!chosen) return std::nullopt;
  QString file = *chosen;
  // What follows the last dot decides, in either case: for xlsx, "a.XLSX" stays as it is, "a"
  // becomes "a.xlsx" and "a.csv" becomes "a.csv.xlsx".
  if (QFileInfo(file).suffix().compare(suffix, Qt::CaseInsensitive) != 0) file += u'.' + suffix;
  return PathFromQString(file);
}

void SettingsWindow::ExportResults() {
  std::vector<WinnerRow> rows;
  QString notes;
  if (!RowsToExport(rows, notes, QStringLiteral("还没有中奖者，没有可导出的结果。"))) return;
  const std::optional<std::filesystem::path> target =
      ChooseExportFile(QStringLiteral("Excel 工作簿 (*.xlsx)"),
                       QStringLiteral("抽奖结果 %1.xlsx").arg(Today()), QStringLiteral("xlsx"));
  if (!target) return;
  // A failure is reported with the file and the reason, and leaves nothing half written.
  WriteResultsWorkbook(*target, rows);
  const EveningResults results = ResultsOf(rows);
  InfoMessage(this, QStringLiteral("已导出到“%1”：中奖 %2 人，作废 %3 人。%4")
                        .arg(DisplayPath(*target))
                        .arg(results.Standing.size())
                        .arg(results.Voided.size())
                        .arg(notes));
}

void SettingsWindow::SaveSignOffSheet() {
  std::vector<WinnerRow> rows;
  QString notes;
  const QString nothing = QStringLiteral("还没有中奖者，没有可打印的签收单。");
  if (!RowsToExport(rows, notes, nothing)) return;
  const EveningResults results = ResultsOf(rows);
  // There can be rows and still no standing winner, for instance when all were voided; the sheet
  // would then have no one to sign it.
  if (results.Standing.empty()) {
    InfoMessage(this, nothing);
    return;
  }
  const QString evening = QString::fromStdString(EveningDate(rows));
  // The date comes from the rows before the clock, so a sheet made the next day still carries the
  // evening's date. It goes into both the suggested file name and the sheet.
  const QString date = evening.isEmpty() ? Today() : evening;
  const std::optional<std::filesystem::path> target =
      ChooseExportFile(QStringLiteral("PDF 文件 (*.pdf)"),
                       QStringLiteral("中奖签收单 %1.pdf").arg(date), QStringLiteral("pdf"));
  if (!target) return;
  WriteSignOffSheet(*target, rows, date);
  InfoMessage(this, QStringLiteral("签收单已保存到“%1”：%2 个奖项，共 %3 人，可直接打印。%4")
                        .arg(DisplayPath(*target))
                        .arg(ByPrize(results.Standing).size())
                        .arg(results.Standing.size())
                        .arg(notes));
}

}  // namespace tovrani
