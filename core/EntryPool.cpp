// Building the pool from a list file's bytes, in one pass over the lines.
//
// A list can hold a whole company, so the pass is kept linear: repeated entrants are found
// through the duplicate index, and each batch of lines is split and hashed and its slots in
// the index prefetched before the batch is looked up, so the index's cache misses overlap
// instead of queueing.
#include "core/EntryPool.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "core/ByteWords.h"
#include "core/CsvRows.h"
#include "core/DuplicateIndex.h"
#include "core/FileReader.h"
#include "core/ListEncoding.h"
#include "core/ListHeader.h"
#include "core/ListLines.h"
#include "core/SheetList.h"
#include "core/SheetRows.h"
#include "core/Utf8.h"
#include "core/XlsxReader.h"

namespace tovrani {
namespace {

// The list's text, ready for its lines to be read.
struct ListText {
  std::string_view Bytes;  // after any byte-order mark; UTF-8 where the file was UTF-16
  TextEncoding Encoding = TextEncoding::Gbk;
  // Whether each kept entrant has to be looked at for bytes that are not text: not when the
  // whole list is well-formed UTF-8, which is the common case.
  bool CheckUtf8 = false;
  std::vector<size_t> Utf16BadLines;  // where a UTF-16 list held no character (see Utf8.h)
};

// Decides the list's encoding. Excel's "Unicode 文本" is UTF-16 with a byte-order mark; it
// is turned into UTF-8 in `converted`, and read as UTF-8 from there on.
ListText ReadListText(std::string_view fileBytes, std::string& converted) {
  ListText text;
  const bool utf16le = fileBytes.starts_with("\xFF\xFE");
  const bool utf16be = fileBytes.starts_with("\xFE\xFF");
  if (utf16le || utf16be) {
    converted = Utf16ToUtf8(fileBytes.substr(2), utf16be, text.Utf16BadLines);
    text.Bytes = converted;
    text.Encoding = TextEncoding::Utf8;
    return text;
  }
  const EncodingDetection detection = DetectEncodingInDetail(fileBytes);
  text.Encoding = detection.Encoding;
  text.CheckUtf8 = text.Encoding == TextEncoding::Utf8 && !detection.WellFormedUtf8;
  if (text.Encoding == TextEncoding::Utf8 && fileBytes.starts_with(kUtf8Bom))
    fileBytes.remove_prefix(kUtf8Bom.size());
  text.Bytes = fileBytes;
  return text;
}

// Where the name ends: the first space or TAB in s, or s.size(). Eight bytes at a time
// while `readableEnd` allows; a word is looked at closely only when it holds a blank.
size_t FindSeparator(std::string_view s, const char* readableEnd) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p < end && readableEnd - p >= 8) {
    const uint64_t w = Load64(p);
    const uint64_t blank = (w - 0x21 * kOnes) & ~w & (0x80 * kOnes);
    if (blank == 0) {
      p += 8;
      continue;
    }
    p += std::countr_zero(blank) / 8;  // the lowest flagged byte is a true one
    if (p >= end) return s.size();
    if (*p == ' ' || *p == '\t') return static_cast<size_t>(p - s.data());
    ++p;
  }
  while (p < end && *p != ' ' && *p != '\t') ++p;
  return static_cast<size_t>(std::min(p, end) - s.data());
}

// The entrant that one line of the list names, split but not yet copied out of the file's
// bytes, while it waits in a batch for the look-up of repeats.
struct LineEntrant {
  std::string_view Name;  // in the file's bytes
  std::string_view Remark;
  const char* RemarkEnd = nullptr;  // of the buffer that holds the remark
  uint64_t Hash = 0;
  size_t Line = 0;
  bool NotGbk = false;  // a GBK line holds bytes that are not text in code page 936
};

// Trims and splits a line into name and remark: at the first space or TAB, or, in a
// tab-separated sheet, at the first TAB. False for a line of blanks only. TABs left in the
// remark are turned into spaces by the caller.
bool SplitLine(std::string_view line, bool tabSeparated, const char* readableEnd,
               LineEntrant& entrant) {
  const std::string_view trimmed = TrimBlanks(line);
  if (trimmed.empty()) return false;
  const size_t p = tabSeparated ? std::min(trimmed.find('\t'), trimmed.size())
                                : FindSeparator(trimmed, readableEnd);
  entrant.Name = TrimBlanks(trimmed.substr(0, p));
  entrant.Remark = p < trimmed.size() ? TrimBlanks(trimmed.substr(p + 1)) : std::string_view();
  return true;
}

// A name or remark as bytes in the buffer that holds them, turned into the entry's string
// right where the entry is stored: an aggregate built from two of these converts each in
// place. Built from strings instead, the entry would move them in, and a short string's
// move copies its buffer with a call whose length varies. For the same reason a short text
// is copied as fifteen bytes, where the buffer holds them, and then cut to its length.
struct FieldBytes {
  std::string_view Bytes;
  const char* ReadableEnd;  // of the buffer that holds Bytes
  operator std::string() const {
    return !Bytes.empty() && Bytes.size() <= 15 && ReadableEnd - Bytes.data() >= 15
               ? Short()
               : std::string(Bytes);
  }
  std::string Short() const {
    std::string text(Bytes.data(), 15);
    text.resize(Bytes.size());
    return text;
  }
};

// Reads the lines of a list's text into a build, a batch at a time: each line is split and
// hashed as it comes, and a full batch is looked up in the duplicate index, whose slots
// the hashing has prefetched meanwhile.
class LineReader {
 public:
  LineReader(const ListText& text, size_t expectedLines, PoolBuild& build)
      : text_(text),
        build_(build),
        fileEnd_(text.Bytes.data() + text.Bytes.size()),
        tabSeparated_(EveryLineHoldsATab(text.Bytes)),
        index_(build.Pool.Entries, text.Encoding, expectedLines),
        nextBadLine_(text.Utf16BadLines.begin()) {}

  void ReadLines() {
    ForEachLine(text_.Bytes, [this](std::string_view line, size_t number, bool tab) {
      TakeLine(line, number, tab);
      return true;
    });
    LookUpBatch();
  }

 private:
  static constexpr size_t kBatch = 16;

  void TakeLine(std::string_view line, size_t number, bool tab);
  void LookUpBatch();
  bool Unreadable(const LineEntrant& entrant);

  const ListText& text_;
  PoolBuild& build_;
  const char* const fileEnd_;  // the name always lies in the file's bytes
  const bool tabSeparated_;
  DuplicateIndex index_;
  std::vector<size_t>::const_iterator nextBadLine_;
  std::array<LineEntrant, kBatch> batch_;
  // A remark with inner TABs gets its spaces in the batch's own storage.
  std::array<std::string, kBatch> remarkStorage_;
  size_t filled_ = 0;
};

void LineReader::TakeLine(std::string_view line, size_t number, bool tab) {
  LineEntrant& entrant = batch_[filled_];
  if (!SplitLine(line, tabSeparated_, fileEnd_, entrant)) return;
  entrant.Line = number;
  entrant.RemarkEnd = fileEnd_;
  if (tab && entrant.Remark.find('\t') != std::string_view::npos) {
    std::string& storage = remarkStorage_[filled_];
    storage.assign(entrant.Remark);
    for (char& c : storage)
      if (c == '\t') c = ' ';
    entrant.Remark = storage;
    entrant.RemarkEnd = storage.data() + storage.size();
  }
  const EntrantHash hash = index_.Hash(entrant.Name, fileEnd_, entrant.Remark, entrant.RemarkEnd);
  entrant.Hash = hash.Value;
  entrant.NotGbk = hash.NotGbk;
  index_.Prefetch(entrant.Hash);
  if (++filled_ == kBatch) LookUpBatch();
}

// Each entrant of the batch into the pool, or among the repeats when it is one.
void LineReader::LookUpBatch() {
  for (size_t i = 0; i < filled_; ++i) {
    const LineEntrant& entrant = batch_[i];
    const bool duplicate = index_.FindOrAdd(entrant.Hash, entrant.Name, entrant.Remark);
    if (!duplicate && Unreadable(entrant)) build_.UnreadableLines.push_back(entrant.Line);
    std::vector<Entry>& into = duplicate ? build_.Duplicates : build_.Pool.Entries;
#if defined(__cpp_aggregate_paren_init)
    into.emplace_back(FieldBytes{entrant.Name, fileEnd_},
                      FieldBytes{entrant.Remark, entrant.RemarkEnd});
#else  // compilers without parenthesised aggregates (clang before 16) move the entry in
    into.push_back(
        Entry{FieldBytes{entrant.Name, fileEnd_}, FieldBytes{entrant.Remark, entrant.RemarkEnd}});
#endif
  }
  filled_ = 0;
}

// Whether a kept entrant holds bytes that are not text in the list's encoding.
bool LineReader::Unreadable(const LineEntrant& entrant) {
  const std::vector<size_t>& badLines = text_.Utf16BadLines;
  while (nextBadLine_ != badLines.end() && *nextBadLine_ < entrant.Line) ++nextBadLine_;
  if (nextBadLine_ != badLines.end() && *nextBadLine_ == entrant.Line) return true;
  if (text_.CheckUtf8) return !IsValidUtf8(entrant.Name) || !IsValidUtf8(entrant.Remark);
  if (text_.Encoding == TextEncoding::Gbk) return entrant.NotGbk;
  return false;
}

// A sheet in text, a .csv file or TAB-separated lines, built by the sheet's rules (a header
// row, the columns it names, empty names).
template <typename ForEachRow>
PoolBuild BuildFromRows(const ListText& text, ForEachRow&& forEachRow) {
  SheetPoolBuilder builder(text.Encoding);
  forEachRow([&](std::size_t row, std::vector<std::string>& cells) { builder.AddRow(row, cells); });
  PoolBuild build = builder.Finish();
  // Rows that held no character where the file was UTF-16, with those of bytes that are not
  // text, in file order.
  build.UnreadableLines.insert(build.UnreadableLines.end(), text.Utf16BadLines.begin(),
                               text.Utf16BadLines.end());
  std::sort(build.UnreadableLines.begin(), build.UnreadableLines.end());
  build.UnreadableLines.erase(
      std::unique(build.UnreadableLines.begin(), build.UnreadableLines.end()),
      build.UnreadableLines.end());
  return build;
}

// The TAB-separated lines of a list as a sheet's rows, blank lines left out.
template <typename OnRow>
void ForEachTabRow(std::string_view bytes, OnRow&& onRow) {
  std::vector<std::string> cells;
  ForEachLine(bytes, [&](std::string_view line, std::size_t number, bool) {
    if (TrimBlanks(line).empty()) return true;
    cells.clear();
    for (std::size_t start = 0;;) {
      const std::size_t tab = line.find('\t', start);
      cells.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    return onRow(number, cells);
  });
}

// Whether one of a TAB-separated list's first rows names its columns (a title may stand
// above the header, as in a sheet).
bool HasHeaderRow(const ListText& text) {
  bool header = false;
  std::size_t rows = 0;
  ForEachTabRow(text.Bytes, [&](std::size_t, std::vector<std::string>& cells) {
    header = RecogniseHeader(cells, text.Encoding).has_value();
    return !header && ++rows < kHeaderSearchRows;
  });
  return header;
}

}  // namespace

PoolBuild ParseCsvList(std::string_view fileBytes) {
  std::string converted;
  const ListText text = ReadListText(fileBytes, converted);
  return BuildFromRows(text, [&](const RowVisitor& visit) { ParseCsvRows(text.Bytes, visit); });
}

PoolBuild ParseList(std::string_view fileBytes) {
  PoolBuild build;
  std::string converted;
  const ListText text = ReadListText(fileBytes, converted);
  // A sheet saved as TAB-separated text with its header row: the header is never drawn, and
  // only the columns it names are used.
  if (EveryLineHoldsATab(text.Bytes) && HasHeaderRow(text)) {
    return BuildFromRows(text, [&](const RowVisitor& visit) {
      ForEachTabRow(text.Bytes, [&](std::size_t row, std::vector<std::string>& cells) {
        visit(row, cells);
        return true;
      });
    });
  }
  EntryPool& pool = build.Pool;
  pool.Encoding = text.Encoding;
  const size_t expected = EstimateLines(text.Bytes);
  pool.Entries.reserve(expected);
  PreferLargePages(pool.Entries.data(), expected * sizeof(Entry));
  LineReader(text, expected, build).ReadLines();
  pool.Drawn.assign(pool.Entries.size(), false);
  return build;
}

PoolBuild BuildPool(const std::filesystem::path& listFile) {
  if (IsWorkbookName(listFile)) {
    SheetPoolBuilder builder(TextEncoding::Utf8);
    ReadXlsxRows(listFile, [&](std::size_t row, std::vector<std::string>& cells) {
      builder.AddRow(row, cells);
    });
    return builder.Finish();
  }
  const std::string bytes = ReadWholeFile(listFile, kMostListBytes);
  if (LooksLikeBinaryFile(bytes)) ThrowFileError(listFile, FileProblem::kNotText);
  return IsCsvName(listFile) ? ParseCsvList(bytes) : ParseList(bytes);
}

void KeepEntries(EntryPool& pool, const std::vector<bool>& keep) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pool.Entries.size(); ++i) {
    if (i >= keep.size() || !keep[i]) continue;
    if (kept != i) {
      pool.Entries[kept] = std::move(pool.Entries[i]);
      pool.Drawn[kept] = pool.Drawn[i];
    }
    ++kept;
  }
  pool.Entries.resize(kept);
  pool.Drawn.resize(kept);
}

}  // namespace tovrani
