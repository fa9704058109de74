// The entrants of a draw: turning the bytes of a list file into the pool that the
// draw engine picks from. Names and remarks stay the file's own bytes; the pool only
// notes which encoding they are in, so the window layer can show them. The parts of the
// build have files of their own: the encoding (ListEncoding.h, Utf8.h), the lines
// (ListLines.h) and the repeats (DuplicateIndex.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileReader.h"
#include "core/TextEncoding.h"

namespace tovrani {

struct Entry {
  std::string Name;
  std::string Remark;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct EntryPool {
  std::vector<Entry> Entries;  // file order
  std::vector<bool> Drawn;     // one flag per entry
  TextEncoding Encoding = TextEncoding::Gbk;
};

// Leaves in the pool only the entries whose flag is set, in order, with their drawn flags:
// a draw of those in the hall, or of what a sealed evening sealed.
void KeepEntries(EntryPool& pool, const std::vector<bool>& keep);

// A build's result: the new pool, the entrants it dropped as repeats, in file order, and
// the 1-based line numbers of the kept entrants that hold bytes which are not text in the
// pool's encoding (they show as replacement characters), in file order.
struct PoolBuild {
  EntryPool Pool;
  std::vector<Entry> Duplicates;
  std::vector<std::size_t> UnreadableLines;
  // A sheet's rows (1-based, as the file numbers them) that have no name, and so no entrant.
  std::vector<std::size_t> NamelessRows;
  // When the list's first row names its columns: the header over the names and those over
  // the remark, as in the file (in the pool's encoding); empty otherwise.
  std::string NameColumn;
  std::vector<std::string> RemarkColumns;
  // Without a header: the columns (1-based) of cells left out of the remark because they
  // look like a phone or an identity number (see core/SheetList.h).
  std::vector<std::size_t> LeftOutColumns;
};

// Builds a pool from a list file's bytes. A list that starts with a UTF-16 byte-order mark
// (Excel's "Unicode 文本") is turned into UTF-8 first. When every non-blank line holds a
// TAB (a sheet saved as tab-separated text), the name runs to the first TAB, so a name may
// hold spaces; otherwise the first space or TAB ends it.
PoolBuild ParseList(std::string_view fileBytes);
// The pool of a .csv file's bytes (see core/SheetList.h), in any encoding a list may have.
PoolBuild ParseCsvList(std::string_view fileBytes);

// Reads the list file and builds its pool; throws FileError when the file cannot be read
// or is not a list at all. An .xlsx workbook and a .csv file are read as sheets (see
// core/SheetList.h); any other name as a text list.
PoolBuild BuildPool(const std::filesystem::path& listFile);

}  // namespace tovrani
