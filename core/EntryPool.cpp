// Building the pool from a list file's bytes, in one pass over the lines.
//
// A list can hold a whole company, so the pass is kept linear: repeated entrants are
// found through a hash of the case-folded name and remark in an open-addressing table of
// entry indices, and each batch of records is hashed and its table slots prefetched before
// the batch is checked, so the table's cache misses overlap instead of queueing.
#include "core/EntryPool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tovrani {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(unsigned char c) { return c <= 0x20; }

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsBlank(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

uint64_t Load64(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s, bool& hasHighByte) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && (Load64(s.data() + i) & 0x8080808080808080ull) == 0) {
      i += 8;
      continue;
    }
    const unsigned c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    hasHighByte = true;
    auto cont = [&](size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
    if (c < 0xC2) return false;
    if (c < 0xE0) {
      if (!cont(1)) return false;
      i += 2;
    } else if (c < 0xF0) {
      if (!cont(1) || !cont(2)) return false;
      if (c == 0xE0 && p[i + 1] < 0xA0) return false;   // overlong
      if (c == 0xED && p[i + 1] >= 0xA0) return false;  // surrogate
      i += 3;
    } else if (c < 0xF5) {
      if (!cont(1) || !cont(2) || !cont(3)) return false;
      if (c == 0xF0 && p[i + 1] < 0x90) return false;   // overlong
      if (c == 0xF4 && p[i + 1] >= 0x90) return false;  // above U+10FFFF
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

// Folds the ASCII capitals of eight bytes at once; bytes of 0x80 and above stay.
uint64_t FoldWord(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t low7 = w & ~kHigh;
  const uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;
  const uint64_t aboveZ = low7 + (0x7F - 'Z') * kOnes;
  const uint64_t upper = (atLeastA & ~aboveZ) & ~w & kHigh;
  return w | (upper >> 2);
}

// GBK: a byte from 0x81 to 0xFE starts a two-byte character whose second byte is kept.
void FoldGbkInto(std::string_view s, std::string& out) {
  out.resize(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < s.size()) {
      out[i] = s[i];
      out[i + 1] = s[i + 1];
      ++i;
    } else {
      out[i] = FoldAscii(s[i]);
    }
  }
}

uint64_t Mix(uint64_t h, uint64_t w) {
  h ^= w;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

template <bool kFold>
uint64_t HashBytes(uint64_t h, std::string_view s) {
  const char* p = s.data();
  size_t n = s.size();
  h = Mix(h, n);
  for (; n >= 8; n -= 8, p += 8) h = Mix(h, kFold ? FoldWord(Load64(p)) : Load64(p));
  if (n > 0) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = Mix(h, kFold ? FoldWord(w) : w);
  }
  return h;
}

// One record of the list, split but not yet copied out of the file's bytes.
struct Record {
  std::string_view Name;
  std::string_view Remark;
  uint64_t Hash = 0;
};

// Open addressing over entry indices; slot value 0 is empty, otherwise index + 1.
class EntryIndex {
 public:
  explicit EntryIndex(size_t expected) { Reset(std::bit_ceil(std::max<size_t>(16, expected * 2))); }

  void Prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
  bool Full() const { return count_ * 2 >= slots_.size(); }

  // Looks for an equal entry; when there is none, claims a slot for `newIndex`.
  template <typename Equal>
  bool FindOrInsert(uint64_t hash, uint32_t newIndex, Equal&& equal) {
    const auto tag = static_cast<uint32_t>(hash >> 32);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.IndexPlusOne == 0) {
        slot = {tag, newIndex + 1};
        ++count_;
        return false;
      }
      if (slot.Tag == tag && equal(slot.IndexPlusOne - 1)) return true;
    }
  }

  // Twice the room, with every entry placed again by its recomputed hash.
  template <typename HashOf>
  void Grow(size_t entries, HashOf&& hashOf) {
    Reset(slots_.size() * 2);
    for (size_t i = 0; i < entries; ++i)
      FindOrInsert(hashOf(i), static_cast<uint32_t>(i), [](uint32_t) { return false; });
  }

 private:
  struct Slot {
    uint32_t Tag = 0;
    uint32_t IndexPlusOne = 0;
  };
  void Reset(size_t capacity) {
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    count_ = 0;
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

size_t EstimateLines(std::string_view bytes) {
  size_t lf = 0, cr = 0;
  for (char c : bytes) {
    lf += c == '\n';
    cr += c == '\r';
  }
  // CR LF files count once; files that mix lone CRs and LFs may need the table to grow.
  return std::max(lf, cr) + 1;
}

// Splits the bytes into lines (CR LF, LF or a lone CR) and hands each non-empty one on.
template <typename OnLine>
void ForEachLine(std::string_view bytes, OnLine&& onLine) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  const char* lf = nullptr;  // the next LF at or after p, or end
  while (p < end) {
    if (lf < p) {
      lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
      if (lf == nullptr) lf = end;
    }
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', lf - p));
    const char* lineEnd = cr ? cr : lf;
    const char* next = lineEnd + 1;
    if (cr && cr + 1 == lf) next = lf + 1;  // CR LF
    if (lineEnd > p) onLine(std::string_view(p, lineEnd - p));
    p = next;
  }
}

// Trims, turns TABs into spaces and splits at the first space. False for an empty record.
bool SplitRecord(std::string_view line, Record& record) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty()) return false;
  size_t p = 0;
  while (p < trimmed.size() && trimmed[p] != ' ' && trimmed[p] != '\t') ++p;
  record.Name = Trim(trimmed.substr(0, p));
  record.Remark = p < trimmed.size() ? Trim(trimmed.substr(p + 1)) : std::string_view();
  return true;
}

bool SameFolded(std::string_view a, std::string_view b, TextEncoding encoding) {
  if (a.size() != b.size()) return false;
  const size_t n = a.size();
  if (encoding == TextEncoding::Utf8) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
      if (FoldWord(Load64(a.data() + i)) != FoldWord(Load64(b.data() + i))) return false;
    for (; i < n; ++i)
      if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
  }
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(a[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < n) {
      // Both strings are at the same character boundary as long as they agree so far.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

TextEncoding DetectEncoding(std::string_view bytes) {
  bool hasHighByte = false;
  if (bytes.starts_with(kUtf8Bom)) {
    return IsValidUtf8(bytes.substr(kUtf8Bom.size()), hasHighByte) ? TextEncoding::Utf8
                                                                   : TextEncoding::Gbk;
  }
  return IsValidUtf8(bytes, hasHighByte) && hasHighByte ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

bool SameIgnoringCase(std::string_view a, std::string_view b, TextEncoding encoding) {
  return SameFolded(a, b, encoding);
}

PoolBuild ParseList(std::string_view fileBytes) {
  PoolBuild build;
  EntryPool& pool = build.Pool;
  pool.Encoding = DetectEncoding(fileBytes);
  if (pool.Encoding == TextEncoding::Utf8 && fileBytes.starts_with(kUtf8Bom))
    fileBytes.remove_prefix(kUtf8Bom.size());
  const TextEncoding encoding = pool.Encoding;

  const size_t expected = EstimateLines(fileBytes);
  pool.Entries.reserve(expected);
  EntryIndex index(expected);
  std::string foldedName, foldedRemark;

  auto hashOf = [&](std::string_view name, std::string_view remark) {
    if (encoding == TextEncoding::Utf8) return HashBytes<true>(HashBytes<true>(0, name), remark);
    FoldGbkInto(name, foldedName);
    FoldGbkInto(remark, foldedRemark);
    return HashBytes<false>(HashBytes<false>(0, foldedName), foldedRemark);
  };
  auto commit = [&](const Record& r) {
    if (index.Full()) {
      index.Grow(pool.Entries.size(),
                 [&](size_t i) { return hashOf(pool.Entries[i].Name, pool.Entries[i].Remark); });
    }
    const auto newIndex = static_cast<uint32_t>(pool.Entries.size());
    const bool duplicate = index.FindOrInsert(r.Hash, newIndex, [&](uint32_t i) {
      const Entry& e = pool.Entries[i];
      return SameFolded(e.Name, r.Name, encoding) && SameFolded(e.Remark, r.Remark, encoding);
    });
    auto& target = duplicate ? build.Duplicates : pool.Entries;
    target.push_back(Entry{std::string(r.Name), std::string(r.Remark)});
  };

  // Records are hashed a batch ahead of the table look-ups, so the look-ups find their
  // slots in cache. A remark with inner TABs gets its spaces in the batch's own storage.
  constexpr size_t kBatch = 16;
  std::array<Record, kBatch> batch;
  std::array<std::string, kBatch> remarkStorage;
  size_t filled = 0;
  auto flush = [&] {
    for (size_t i = 0; i < filled; ++i) commit(batch[i]);
    filled = 0;
  };
  ForEachLine(fileBytes, [&](std::string_view line) {
    Record& r = batch[filled];
    if (!SplitRecord(line, r)) return;
    if (r.Remark.find('\t') != std::string_view::npos) {
      std::string& storage = remarkStorage[filled];
      storage.assign(r.Remark);
      for (char& c : storage)
        if (c == '\t') c = ' ';
      r.Remark = storage;
    }
    r.Hash = hashOf(r.Name, r.Remark);
    index.Prefetch(r.Hash);
    if (++filled == kBatch) flush();
  });
  flush();

  pool.Drawn.assign(pool.Entries.size(), false);
  return build;
}

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(file, ec);
  const std::string shown = (ec ? file : full).string();
  auto fail = [&](int error) -> FileError {
    const char* reason = nullptr;
    switch (error) {
      case ENOENT:
        reason = "文件不存在";
        break;
      case EACCES:
      case EPERM:
        reason = "没有读取权限";
        break;
      case EISDIR:
        reason = "这是一个文件夹，不是文件";
        break;
      case ENOMEM:
        reason = "内存不足";
        break;
      default:
        reason = std::strerror(error);
        break;
    }
    return FileError("无法读取文件“" + shown + "”：" + reason);
  };

  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat info {};
  if (::fstat(fd, &info) != 0) throw fail(errno);
  if (S_ISDIR(info.st_mode)) throw fail(EISDIR);

  // The size the file reports is only a hint: read until the end, growing as needed.
  std::string bytes;
  bytes.resize(S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1
                                                         : 65536);
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw fail(errno);
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  bytes.resize(used);
  return bytes;
}

PoolBuild BuildPool(const std::filesystem::path& listFile) {
  return ParseList(ReadWholeFile(listFile));
}

}  // namespace tovrani
