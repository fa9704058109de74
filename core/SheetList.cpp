#include "core/SheetList.h"

#include <algorithm>
#include <utility>

#include "core/AsciiFold.h"
#include "core/TextBlanks.h"
#include "core/Utf8.h"

namespace tovrani {
namespace {

bool EndsWithIgnoringCase(const std::string& name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  return std::equal(ending.begin(), ending.end(), name.end() - static_cast<long>(ending.size()),
                    [](char a, char b) { return a == FoldAscii(b); });
}

std::string ExtensionOf(const std::filesystem::path& file) {
  const auto ext = file.extension().u8string();
  return std::string(ext.begin(), ext.end());
}

}  // namespace

SheetPoolBuilder::SheetPoolBuilder(TextEncoding encoding) { build_.Pool.Encoding = encoding; }

void SheetPoolBuilder::AddRow(std::size_t rowNumber, std::vector<std::string>& cells) {
  if (!searching_) {
    AddEntrant(rowNumber, cells);
    return;
  }
  if (const std::optional<HeaderColumns> header = RecogniseHeader(cells, build_.Pool.Encoding)) {
    // What stood above the header (a title, a date) is no entrant.
    held_.clear();
    searching_ = false;
    TakeHeader(*header, cells);
    return;
  }
  held_.push_back({rowNumber, std::move(cells)});
  if (held_.size() == kHeaderSearchRows) ReleaseHeldRows();
}

void SheetPoolBuilder::TakeHeader(const HeaderColumns& header,
                                  const std::vector<std::string>& cells) {
  header_ = header;
  build_.NameColumn = std::string(TrimBlanks(cells[header.Name]));
  for (std::size_t column : header.Remark)
    build_.RemarkColumns.emplace_back(TrimBlanks(cells[column]));
}

// No header came within the rows it may stand in: those rows are entrants after all.
void SheetPoolBuilder::ReleaseHeldRows() {
  searching_ = false;
  for (const HeldRow& row : held_) AddEntrant(row.Number, row.Cells);
  held_.clear();
  held_.shrink_to_fit();
}

void SheetPoolBuilder::AddEntrant(std::size_t rowNumber, const std::vector<std::string>& cells) {
  const TextEncoding encoding = build_.Pool.Encoding;
  auto cell = [&](std::size_t column) {
    return column < cells.size() ? TrimBlanks(cells[column]) : std::string_view();
  };
  Entry entry;
  entry.Name = cell(header_ ? header_->Name : 0);
  auto addToRemark = [&](std::string_view part) {
    if (part.empty()) return;
    if (!entry.Remark.empty()) entry.Remark += ' ';
    entry.Remark += part;
  };
  if (header_) {
    for (std::size_t column : header_->Remark) addToRemark(cell(column));
  } else {
    // Without a header nothing says which column holds what; a phone or an identity number
    // is known by its shape and never reaches the stage.
    for (std::size_t column = 1; column < cells.size(); ++column) {
      const std::string_view part = cell(column);
      if (LooksLikePrivateNumber(part)) {
        if (leftOut_.size() <= column) leftOut_.resize(column + 1);
        leftOut_[column] = true;
      } else {
        addToRemark(part);
      }
    }
  }
  if (entry.Name.empty()) {
    build_.NamelessRows.push_back(rowNumber);
    return;
  }
  // Repeats are compared as in a text list: ASCII letters in either case, and in GBK never
  // the second byte of a two-byte character.
  std::string name, remark;
  bool readable = true;
  if (encoding == TextEncoding::Gbk) {
    readable = FoldGbkInto(entry.Name, name);
    readable = FoldGbkInto(entry.Remark, remark) && readable;
  } else {
    name = FoldedAscii(entry.Name);
    remark = FoldedAscii(entry.Remark);
    readable = IsValidUtf8(entry.Name) && IsValidUtf8(entry.Remark);
  }
  std::string key = std::move(name);
  key += '\0';
  key += remark;
  if (!seen_.insert(std::move(key)).second) {
    build_.Duplicates.push_back(std::move(entry));
    return;
  }
  // Bytes that are not text in the list's encoding show as replacement characters; the
  // organiser hears which rows hold them.
  if (!readable) build_.UnreadableLines.push_back(rowNumber);
  build_.Pool.Entries.push_back(std::move(entry));
}

PoolBuild SheetPoolBuilder::Finish() {
  if (searching_) ReleaseHeldRows();
  for (std::size_t column = 0; column < leftOut_.size(); ++column)
    if (leftOut_[column]) build_.LeftOutColumns.push_back(column + 1);
  build_.Pool.Drawn.assign(build_.Pool.Entries.size(), false);
  seen_.clear();
  return std::move(build_);
}

bool LooksLikePrivateNumber(std::string_view cell) {
  if (cell.size() < 11 || cell.size() > 20) return false;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (cell.size() == 18 && std::all_of(cell.begin(), cell.end() - 1, isDigit) &&
      (isDigit(cell.back()) || cell.back() == 'X' || cell.back() == 'x'))
    return true;
  std::string digits;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    const char c = cell[i];
    if (isDigit(c)) {
      digits += c;
    } else if (c == '+' && i == 0) {
      continue;
    } else if (c != ' ' && c != '-') {
      return false;
    }
  }
  if (cell.front() == '+') {
    if (!digits.starts_with("86")) return false;
    digits.erase(0, 2);
  }
  return digits.size() == 11 && digits.front() == '1';
}

bool IsWorkbookName(const std::filesystem::path& file) {
  const std::string ext = ExtensionOf(file);
  return EndsWithIgnoringCase(ext, ".xlsx") || EndsWithIgnoringCase(ext, ".xlsm") ||
         EndsWithIgnoringCase(ext, ".xls");
}

bool IsCsvName(const std::filesystem::path& file) {
  return EndsWithIgnoringCase(ExtensionOf(file), ".csv");
}

}  // namespace tovrani
