#include "core/SheetList.h"

#include <algorithm>
#include <utility>

#include "core/AsciiFold.h"
#include "core/ListLines.h"
#include "core/Utf8.h"

namespace tovrani {
namespace {

std::string_view Trim(std::string_view s) { return TrimBlanks(s); }

std::string FoldedAscii(std::string_view s) {
  std::string folded(s);
  for (char& c : folded) c = FoldAscii(c);
  return folded;
}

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
  const TextEncoding encoding = build_.Pool.Encoding;
  if (first_) {
    first_ = false;
    header_ = RecogniseHeader(cells, encoding);
    if (header_) {
      build_.NameColumn = std::string(Trim(cells[header_->Name]));
      for (std::size_t column : header_->Remark)
        build_.RemarkColumns.emplace_back(Trim(cells[column]));
      return;
    }
  }
  auto cell = [&](std::size_t column) {
    return column < cells.size() ? Trim(cells[column]) : std::string_view();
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
    for (std::size_t column = 1; column < cells.size(); ++column) addToRemark(cell(column));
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
  build_.Pool.Drawn.assign(build_.Pool.Entries.size(), false);
  seen_.clear();
  return std::move(build_);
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
