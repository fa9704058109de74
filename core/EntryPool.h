// The entrants of a draw: turning the bytes of a list file into the pool that the
// draw engine picks from. Names and remarks stay the file's own bytes; the pool only
// records which encoding they are in, so the window layer can show them.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// A build's result: the new pool and the records it dropped as repeats, in file order.
struct PoolBuild {
  EntryPool Pool;
  std::vector<Entry> Duplicates;
};

// A list file that cannot be opened or read. The text names the full path and the reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Which encoding a list's bytes are in: UTF-8 when they are strictly valid UTF-8 and either
// start with a byte-order mark or hold at least one byte of 0x80 or above; GBK otherwise.
TextEncoding DetectEncoding(std::string_view bytes);

// True when two byte strings are equal with ASCII letters folded character by character
// in the given encoding (in GBK the second byte of a two-byte character is never folded).
bool SameIgnoringCase(std::string_view a, std::string_view b, TextEncoding encoding);

PoolBuild ParseList(std::string_view fileBytes);
PoolBuild BuildPool(const std::filesystem::path& listFile);

// Reads a whole file into memory; throws FileError naming the full path and the reason.
std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace tovrani
