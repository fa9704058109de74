// The printable sheet on which each winner signs for the prize: an A4 PDF with, per prize,
// a titled table 序号, 姓名, 备注, 签名 whose rows are tall enough to sign by hand. Only what
// the stage showed (the name and the remark) is on it. The rows come from
// core/ResultsWorkbook's ByPrize; QPdfWriter draws them in the program's Hei face (or the
// bundled brush face), which the PDF carries, so the sheet prints alike on any machine.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "core/WinnersRecord.h"

namespace tovrani {

// The sheet's measures, in millimetres. The body is the A4 page less its margins and the
// lines at its head (the title and the date) and foot (the page number).
struct SignOffMeasures {
  double BodyHeight = 297.0 - 2 * 12.0 - 12.0 - 10.0;
  double TitleHeight = 12.0;     // the prize and its count
  double HeaderHeight = 9.0;     // 序号 姓名 备注 签名
  double RowHeight = 14.0;       // room for a signature
  double GapHeight = 8.0;        // between one prize's table and the next prize
  std::size_t KeptTogether = 2;  // a prize starts where at least this many of its rows fit
};

// A piece of one prize's table on a page: its rows from FirstRow on, and where its title
// stands below the top of the body (mm). A prize that runs over a page goes on in a piece
// marked Continued, with the table's header again.
struct SignOffBlock {
  std::size_t Prize = 0;
  std::size_t FirstRow = 0;
  std::size_t RowCount = 0;
  bool Continued = false;
  double Top = 0;
  friend bool operator==(const SignOffBlock&, const SignOffBlock&) = default;
};

// The pages of a sheet whose prizes have `rowsPerPrize` winners each, in order; a prize
// without winners has no table.
std::vector<std::vector<SignOffBlock>> LaySignOffPages(const std::vector<std::size_t>& rowsPerPrize,
                                                       const SignOffMeasures& measures = {});

// The sheet of the standing winners among `rows` (an evening's rows, voids included) as a
// PDF; `date` is the evening's date for the head of each page.
QByteArray SignOffSheetPdf(const std::vector<WinnerRow>& rows, const QString& date);

// The same, saved at `target` (replacing a file of that name; nothing is left there when
// it fails). Throws ExportWriteError (core/ExportFile.h).
void WriteSignOffSheet(const std::filesystem::path& target, const std::vector<WinnerRow>& rows,
                       const QString& date);

}  // namespace tovrani
