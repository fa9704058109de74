// Lists kept as sheets: an .xlsx workbook, a .csv file, or a text file of TAB-separated
// columns. Every reader hands its rows here (core/SheetRows.h), so that a header row, the
// columns taken for the name and the remark, empty names and repeats are worked out the
// same way whatever the file was.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/EntryPool.h"
#include "core/ListHeader.h"

namespace tovrani {

// Builds a pool from a sheet's rows, one at a time. A first row that names the name
// column (see core/ListHeader.h) is the header and never an entrant: the name is then taken
// from that column and the remark from the columns whose headers help the hall tell two
// people apart, joined by a space in column order; every other column (a phone number, an
// e-mail address) is left out. Without such a header the first column is the name and the
// others, joined by a space, the remark. A row without a name is not an entrant; its number
// goes to PoolBuild::NamelessRows. A repeat (the same name and remark, ASCII letters in
// either case) goes to PoolBuild::Duplicates.
class SheetPoolBuilder {
 public:
  explicit SheetPoolBuilder(TextEncoding encoding);
  void AddRow(std::size_t rowNumber, std::vector<std::string>& cells);
  PoolBuild Finish();

 private:
  PoolBuild build_;
  bool first_ = true;
  std::optional<HeaderColumns> header_;
  std::unordered_set<std::string> seen_;
};

// True when `file`'s name ends in .xlsx, .xlsm or .xls, or in .csv, ASCII letters in either
// case: such a file is read as a sheet.
bool IsWorkbookName(const std::filesystem::path& file);
bool IsCsvName(const std::filesystem::path& file);

}  // namespace tovrani
