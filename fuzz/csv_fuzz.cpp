// Any bytes as a .csv file: the rows must be those of a second, plain reading of the same
// rules, character by character, with the row numbers a text editor shows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/CsvRows.h"

namespace {

struct Row {
  std::size_t Number;
  std::vector<std::string> Cells;
  bool operator==(const Row&) const = default;
};

// Whether the quote opening a field at `open` is closed by a quote that is not one of a
// doubled pair.
bool Closes(std::string_view s, std::size_t open) {
  for (std::size_t i = open + 1; i < s.size(); ++i) {
    if (s[i] != '"') continue;
    if (i + 1 < s.size() && s[i + 1] == '"') {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

std::vector<Row> Reference(std::string_view s) {
  if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  std::vector<Row> rows;
  std::size_t i = 0, line = 1;
  auto lineEnd = [&](std::size_t at) {  // a line ends at `at`: CR LF, LF or CR
    return s[at] == '\n' || (s[at] == '\r' && !(at + 1 < s.size() && s[at + 1] == '\n'));
  };
  while (i < s.size()) {
    Row row{line, {}};
    bool more = true;
    while (more) {
      std::string cell;
      if (i < s.size() && s[i] == '"' && Closes(s, i)) {
        for (++i;; ++i) {
          if (s[i] == '"') {
            if (i + 1 < s.size() && s[i + 1] == '"') {
              cell += '"';
              ++i;
              continue;
            }
            ++i;
            break;
          }
          if (lineEnd(i)) ++line;
          cell += s[i];
        }
      }
      while (i < s.size() && s[i] != ',' && s[i] != '\r' && s[i] != '\n') cell += s[i++];
      if (row.Cells.size() < tovrani::kMostSheetColumns) row.Cells.push_back(cell);
      more = false;
      if (i < s.size()) {
        if (s[i] == ',') {
          more = true;
        } else {
          ++line;
          if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        }
        ++i;
      }
    }
    if (!tovrani::IsBlankRow(row.Cells)) rows.push_back(row);
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<Row> rows;
  tovrani::ParseCsvRows(bytes, [&](std::size_t number, std::vector<std::string>& cells) {
    rows.push_back({number, cells});
  });
  if (rows != Reference(bytes)) __builtin_trap();
  return 0;
}
