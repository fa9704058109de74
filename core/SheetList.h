// Lists kept as sheets: an .xlsx workbook, a .csv file, or a text file of TAB-separated
// columns. Every reader hands its rows here (core/SheetRows.h), so that a header row, the
// columns taken for the name and the remark, empty names and repeats are worked out the
// same way whatever the file was.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/EntryPool.h"
#include "core/ListHeader.h"

namespace tovrani {

// How many rows from the top of a sheet may stand above its header: a title ("2026 年会抽奖
// 名单" alone in its first cell), a date, a note for the organiser.
inline constexpr std::size_t kHeaderSearchRows = 5;

// Builds a pool from a sheet's rows, one at a time. A row among the first kHeaderSearchRows
// that names the name column (see core/ListHeader.h) is the header: it and the rows above
// it are never entrants; the name is then taken from that column and the remark from the
// columns whose headers help the hall tell two people apart, joined by a space in column
// order; every other column (a phone number, an e-mail address) is left out. Without such a
// header the first column is the name and the others, joined by a space, the remark, except
// cells that look like a mobile phone number or an identity card number
// (LooksLikePrivateNumber): those are left out, and their columns go to
// PoolBuild::LeftOutColumns. A row without a name is not an entrant; its number goes to
// PoolBuild::NamelessRows. A repeat (the same name and remark, ASCII letters in either case)
// goes to PoolBuild::Duplicates.
class SheetPoolBuilder {
 public:
  explicit SheetPoolBuilder(TextEncoding encoding);
  void AddRow(std::size_t rowNumber, std::vector<std::string>& cells);
  PoolBuild Finish();

 private:
  struct HeldRow {
    std::size_t Number;
    std::vector<std::string> Cells;
  };
  void TakeHeader(const HeaderColumns& header, const std::vector<std::string>& cells);
  void ReleaseHeldRows();
  void AddEntrant(std::size_t rowNumber, const std::vector<std::string>& cells);

  PoolBuild build_;
  bool searching_ = true;      // a header may still come
  std::vector<HeldRow> held_;  // the rows read while it may
  std::optional<HeaderColumns> header_;
  std::vector<bool> leftOut_;  // by column: a cell of it looked private
  std::unordered_set<std::string> seen_;
};

// Whether a cell (any encoding; only ASCII is looked at) looks like a mainland mobile phone
// number (11 digits from 1, maybe after +86, maybe split by spaces or hyphens) or an
// identity card number (17 digits and a digit or X).
bool LooksLikePrivateNumber(std::string_view cell);

// True when `file`'s name ends in .xlsx, .xlsm or .xls, or in .csv, ASCII letters in either
// case: such a file is read as a sheet.
bool IsWorkbookName(const std::filesystem::path& file);
bool IsCsvName(const std::filesystem::path& file);

}  // namespace tovrani
