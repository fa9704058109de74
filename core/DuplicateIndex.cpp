// The hash of an entrant and the open-addressing table of entry indices.
#include "core/DuplicateIndex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/AsciiFold.h"
#include "core/ByteWords.h"
#include "core/FileReader.h"

namespace tovrani {
namespace {

uint64_t Mix(uint64_t h, uint64_t w) {
  h ^= w;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// The 1 to 7 bytes at p, zero-extended, without a call to memcpy.
uint64_t LoadTail(const char* p, size_t n) {
  if (n >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);  // overlaps `low` by 8 - n bytes, with the same bytes
    return low | (static_cast<uint64_t>(high) << ((n - 4) * 8));
  }
  uint64_t w = static_cast<unsigned char>(p[0]);
  if (n > 1) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[1])) << 8;
  if (n > 2) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[2])) << 16;
  return w;
}

// The first min(n, 8) bytes at p, zero-extended.
uint64_t LoadUpTo8(const char* p, size_t n) {
  if (n >= 8) return Load64(p);
  return n == 0 ? 0 : LoadTail(p, n);
}

// Masks of a word's low 0 to 8 bytes. Looked up, since computed ones made the compiler
// branch on the length.
constexpr std::array<uint64_t, 9> kLowBytes = {0,
                                               0xFF,
                                               0xFFFF,
                                               0xFFFFFF,
                                               0xFFFFFFFF,
                                               0xFFFFFFFFFFull,
                                               0xFFFFFFFFFFFFull,
                                               0xFFFFFFFFFFFFFFull,
                                               ~uint64_t{0}};

// `readableEnd` bounds the buffer that holds `s`: bytes up to it may be loaded, not used.
// The last one to sixteen bytes go in as two words; where sixteen bytes may be read, with
// two loads and masks, since names and remarks are short and of every length and branches
// on their lengths were mispredicted on most entrants.
template <bool kFold>
uint64_t HashBytes(uint64_t h, std::string_view s, const char* readableEnd) {
  const auto fold = [](uint64_t w) { return kFold ? FoldWord(w) : w; };
  const char* p = s.data();
  size_t n = s.size();
  h = Mix(h, n);
  for (; n > 16; n -= 8, p += 8) h = Mix(h, fold(Load64(p)));
  uint64_t first, second;
  if (std::endian::native == std::endian::little && n != 0 && readableEnd - p >= 16) {
    const size_t head = std::min<size_t>(n, 8);
    first = Load64(p) & kLowBytes[head];
    second = Load64(p + 8) & kLowBytes[n - head];
  } else {
    first = LoadUpTo8(p, n);
    second = n > 8 ? LoadUpTo8(p + 8, n - 8) : 0;
  }
  return Mix(Mix(h, fold(first)), fold(second));
}

}  // namespace

DuplicateIndex::DuplicateIndex(const std::vector<Entry>& entries, TextEncoding encoding,
                               size_t expected)
    : entries_(entries), encoding_(encoding) {
  Reset(std::bit_ceil(std::max<size_t>(16, expected * 2)));
}

EntrantHash DuplicateIndex::Hash(std::string_view name, const char* nameEnd,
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

bool DuplicateIndex::FindOrAdd(uint64_t hash, std::string_view name, std::string_view remark) {
  if (count_ * 2 >= slots_.size()) Grow();
  const uint32_t tag = TagOf(hash);
  for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
    uint32_t& slot = slots_[i];
    if (slot == 0) {
      slot = tag | (static_cast<uint32_t>(entries_.size()) + 1);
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

// Twice the room, with every entry placed again by its recomputed hash.
void DuplicateIndex::Grow() {
  Reset(slots_.size() * 2);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    Place(Hash(e.Name, e.Remark).Value, static_cast<uint32_t>(i));
  }
}

void DuplicateIndex::Reset(size_t capacity) {
  slots_.clear();
  slots_.shrink_to_fit();
  slots_.reserve(capacity);
  PreferLargePages(slots_.data(), capacity * sizeof(uint32_t));
  slots_.assign(capacity, 0);
  mask_ = capacity - 1;
  count_ = 0;
  indexMask_ = capacity / 2 < (1u << 24) - 1 ? (1u << 24) - 1 : ~0u;
}

// Claims the first free slot from the hash's own, for an entry known to be no repeat.
void DuplicateIndex::Place(uint64_t hash, uint32_t index) {
  size_t i = hash & mask_;
  while (slots_[i] != 0) i = (i + 1) & mask_;
  slots_[i] = TagOf(hash) | (index + 1);
  ++count_;
}

}  // namespace tovrani
