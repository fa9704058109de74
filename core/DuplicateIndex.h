// Finding the repeats of a list while it is read. An entrant repeats an earlier one when both
// name and remark are the same with ASCII letters folded (SameIgnoringCase in the list's
// encoding). Whatever reads a list (the lines of a text file, the rows of a sheet) hands
// the index each entrant before appending it to the pool's entries, and learns whether it
// is a repeat.
//
// A list can hold a whole company, so the look-up is kept linear: a hash of the folded name
// and remark leads into an open-addressing table of entry indices. A reader that hashes a
// batch of entrants ahead (Hash) and prefetches their slots (Prefetch) before it looks them
// up lets the table's cache misses overlap instead of queueing.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/AsciiFold.h"
#include "core/ByteWords.h"
#include "core/EntryPool.h"

namespace tovrani {

// An entrant's name and remark hashed with their ASCII letters folded.
struct EntrantHash {
  std::uint64_t Value = 0;
  // In a GBK list: the name or the remark holds bytes that are no character of code page
  // 936 (the folding walk tells so at no extra cost).
  bool NotGbk = false;
};

class DuplicateIndex {
 public:
  // An index of `entries`, which start empty, outlive the index and grow only at its word
  // (see FindOrAdd). The table starts with room for `expected` entries, and grows as needed.
  DuplicateIndex(const std::vector<Entry>& entries, TextEncoding encoding, std::size_t expected);

  // Whether the entrant repeats one of the entries. When it does not, the index takes it as
  // the next entry, and the caller appends it to the entries before any other call.
  bool FindOrAdd(std::string_view name, std::string_view remark) {
    return FindOrAdd(Hash(name, remark).Value, name, remark);
  }

  // The same in steps, for a reader that works a batch ahead. `nameEnd` and `remarkEnd`
  // bound the buffers that hold the texts: bytes up to them may be loaded, though not used,
  // which spares short texts the branches on their lengths.
  EntrantHash Hash(std::string_view name, const char* nameEnd, std::string_view remark,
                   const char* remarkEnd);
  EntrantHash Hash(std::string_view name, std::string_view remark) {
    return Hash(name, name.data() + name.size(), remark, remark.data() + remark.size());
  }
  void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
  bool FindOrAdd(std::uint64_t hash, std::string_view name, std::string_view remark);

 private:
  void Grow();
  void Reset(std::size_t capacity);
  void Place(std::uint64_t hash, std::uint32_t index);
  std::uint32_t TagOf(std::uint64_t hash) const {
    return static_cast<std::uint32_t>(hash >> 32) & ~indexMask_;
  }

  // The hashing runs for every line of a list, so it is defined here, where the list's
  // reader can inline it: out of line, the calls showed in a build's instruction counts.
  static std::uint64_t Mix(std::uint64_t h, std::uint64_t w);
  static std::uint64_t LoadTail(const char* p, std::size_t n);
  static std::uint64_t LoadUpTo8(const char* p, std::size_t n);
  template <bool kFold>
  static std::uint64_t HashBytes(std::uint64_t h, std::string_view s, const char* readableEnd);
  // Masks of a word's low 0 to 8 bytes. Looked up, since computed ones made the compiler
  // branch on the length.
  static constexpr std::array<std::uint64_t, 9> kLowBytes = {0,
                                                             0xFF,
                                                             0xFFFF,
                                                             0xFFFFFF,
                                                             0xFFFFFFFF,
                                                             0xFFFFFFFFFFull,
                                                             0xFFFFFFFFFFFFull,
                                                             0xFFFFFFFFFFFFFFull,
                                                             ~std::uint64_t{0}};

  const std::vector<Entry>& entries_;
  TextEncoding encoding_;
  std::string foldedName_, foldedRemark_;  // a GBK entrant's texts while they are hashed
  // A slot is 0 when empty, else the entry's index + 1 in its low bits and, while the table
  // holds fewer than 2^24 entries, eight bits of the hash above them, so that most slots of
  // other entries are passed over without a look at the entry itself. Four bytes a slot
  // keep the table small enough to stay mostly in cache.
  std::vector<std::uint32_t> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
  std::uint32_t indexMask_ = 0;
};

inline std::uint64_t DuplicateIndex::Mix(std::uint64_t h, std::uint64_t w) {
  h ^= w;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// The 1 to 7 bytes at p, zero-extended, without a call to memcpy.
inline std::uint64_t DuplicateIndex::LoadTail(const char* p, std::size_t n) {
  if (n >= 4) {
    std::uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);  // overlaps `low` by 8 - n bytes, with the same bytes
    return low | (static_cast<std::uint64_t>(high) << ((n - 4) * 8));
  }
  std::uint64_t w = static_cast<unsigned char>(p[0]);
  if (n > 1) w |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[1])) << 8;
  if (n > 2) w |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[2])) << 16;
  return w;
}

// The first min(n, 8) bytes at p, zero-extended.
inline std::uint64_t DuplicateIndex::LoadUpTo8(const char* p, std::size_t n) {
  if (n >= 8) return Load64(p);
  return n == 0 ? 0 : LoadTail(p, n);
}

// `readableEnd` bounds the buffer that holds `s`: bytes up to it may be loaded, not used.
// The last one to sixteen bytes go in as two words; where sixteen bytes may be read, with
// two loads and masks, since names and remarks are short and of every length and branches
// on their lengths were mispredicted on most entrants.
template <bool kFold>
std::uint64_t DuplicateIndex::HashBytes(std::uint64_t h, std::string_view s,
                                        const char* readableEnd) {
  const auto fold = [](std::uint64_t w) { return kFold ? FoldWord(w) : w; };
  const char* p = s.data();
  std::size_t n = s.size();
  h = Mix(h, n);
  for (; n > 16; n -= 8, p += 8) h = Mix(h, fold(Load64(p)));
  std::uint64_t first, second;
  if (std::endian::native == std::endian::little && n != 0 && readableEnd - p >= 16) {
    const std::size_t head = std::min<std::size_t>(n, 8);
    first = Load64(p) & kLowBytes[head];
    second = Load64(p + 8) & kLowBytes[n - head];
  } else {
    first = LoadUpTo8(p, n);
    second = n > 8 ? LoadUpTo8(p + 8, n - 8) : 0;
  }
  return Mix(Mix(h, fold(first)), fold(second));
}

inline EntrantHash DuplicateIndex::Hash(std::string_view name, const char* nameEnd,
                                        std::string_view remark, const char* remarkEnd) {
  // UTF-8 folds every byte alike, a word at a time; GBK is folded character by character
  // into a copy first.
  if (encoding_ == TextEncoding::Utf8)
    return {HashBytes<true>(HashBytes<true>(0, name, nameEnd), remark, remarkEnd), false};
  const bool nameClean = FoldGbkInto(name, foldedName_);
  const bool clean = FoldGbkInto(remark, foldedRemark_) && nameClean;
  const char* const foldedNameEnd = foldedName_.data() + foldedName_.size();
  const char* const foldedRemarkEnd = foldedRemark_.data() + foldedRemark_.size();
  return {HashBytes<false>(HashBytes<false>(0, foldedName_, foldedNameEnd), foldedRemark_,
                           foldedRemarkEnd),
          !clean};
}

inline bool DuplicateIndex::FindOrAdd(std::uint64_t hash, std::string_view name,
                                      std::string_view remark) {
  if (count_ * 2 >= slots_.size()) Grow();
  const std::uint32_t tag = TagOf(hash);
  for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
    std::uint32_t& slot = slots_[i];
    if (slot == 0) {
      slot = tag | (static_cast<std::uint32_t>(entries_.size()) + 1);
      ++count_;
      return false;
    }
    if ((slot & ~indexMask_) == tag) {
      const Entry& e = entries_[(slot & indexMask_) - 1];
      if (SameIgnoringCase(e.Name, name, encoding_) &&
          SameIgnoringCase(e.Remark, remark, encoding_))
        return true;
    }
  }
}

}  // namespace tovrani
