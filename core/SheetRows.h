// What every sheet reader hands on: the rows of a table, one at a time, each a row number
// and its cells as bytes. The .csv reader (core/CsvRows.h) and the .xlsx reader
// (core/XlsxReader.h) both call a RowVisitor, so that the list's header
// (core/ListHeader.h) and the pool are worked out the same way whatever the file was.
// Rows are handed on as they are read and never gathered, so a big sheet costs the memory
// of one row, not of the whole table.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tovrani {

// Called once for each row that holds something, in file order. `rowNumber` is 1-based and
// is what the organiser sees: the line of the .csv file where the row starts, the row
// number of the .xlsx sheet. `cells` are the row's cells from the first column on; a cell
// beyond the last one given is empty. The visitor may move cells out or change them: the
// reader clears the vector before the next row. A row whose every cell is blank (nothing
// but bytes up to 0x20: spaces, TABs, line breaks, control characters) is not passed on,
// so a visitor never sees the empty rows a sheet keeps between its entries.
using RowVisitor = std::function<void(std::size_t rowNumber, std::vector<std::string>& cells)>;

// Excel's grid: the most columns and rows a sheet can have. A .csv row's cells beyond the
// last column are dropped, as Excel drops them when it opens such a file; an .xlsx cell
// beyond either is a damaged workbook.
inline constexpr std::size_t kMostSheetColumns = 16384;  // A to XFD
inline constexpr std::size_t kMostSheetRows = 1048576;

// True when every cell is blank in the sense above.
inline bool IsBlankRow(const std::vector<std::string>& cells) {
  for (const std::string& cell : cells)
    for (const char c : cell)
      if (static_cast<unsigned char>(c) > 0x20) return false;
  return true;
}

}  // namespace tovrani
