// The entrants of a draw: turning the bytes of a list file into the pool that the
// draw engine picks from. Names and remarks stay the file's own bytes; the pool only
// records which encoding they are in, so the window layer can show them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileReader.h"

namespace tovrani {

enum class TextEncoding { Gbk, Utf8 };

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

// A build's result: the new pool, the records it dropped as repeats, in file order, and
// the 1-based line numbers of the kept records that hold bytes which are not text in the
// pool's encoding (they show as replacement characters), in file order.
struct PoolBuild {
  EntryPool Pool;
  std::vector<Entry> Duplicates;
  std::vector<std::size_t> UnreadableLines;
};

// Which encoding a list's bytes (after any UTF-16 list has become UTF-8) are in. A list is
// UTF-8 when its well-formed multi-byte UTF-8 characters outnumber its malformed ones by
// at least kUtf8Majority to one; with a UTF-8 byte-order mark (itself counted as one
// character), when they are at least as many. GBK otherwise, and for pure ASCII. A list
// that is not wholly well-formed is judged on its first kUtf8CensusPieces characters and
// malformed pieces: tens of thousands of names are decided long before, and a big GBK list
// is not walked through twice.
TextEncoding DetectEncoding(std::string_view bytes);
inline constexpr std::size_t kUtf8Majority = 4;
inline constexpr std::size_t kUtf8CensusPieces = 65536;

// True when the bytes start like a file of a common binary format: a ZIP archive (which is
// what .xlsx and .docx files are), an OLE compound file (.xls, .doc), a PDF, a PNG, JPEG,
// GIF or BMP picture, or an ELF or PE program.
bool LooksLikeBinaryFile(std::string_view bytes);

// True when two byte strings are equal with ASCII letters folded character by character
// in the given encoding (in GBK the second byte of a two-byte character is never folded).
bool SameIgnoringCase(std::string_view a, std::string_view b, TextEncoding encoding);

// Builds a pool from a list file's bytes. A list that starts with a UTF-16 byte-order mark
// (Excel's "Unicode 文本") is turned into UTF-8 first. When every non-blank line holds a
// TAB (a sheet saved as tab-separated text), the name runs to the first TAB, so a name may
// hold spaces; otherwise the first space or TAB ends it.
PoolBuild ParseList(std::string_view fileBytes);
// Reads the list file and builds its pool; throws FileError when the file cannot be read
// or is not a text file at all.
PoolBuild BuildPool(const std::filesystem::path& listFile);

}  // namespace tovrani
