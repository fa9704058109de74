// The duplicate index's table: made, grown, and an entry placed without a look for equals.
// The look-ups, which run for every line, are inline in the header.
#include "core/DuplicateIndex.h"

#include "core/FileReader.h"

namespace tovrani {

DuplicateIndex::DuplicateIndex(const std::vector<Entry>& entries, TextEncoding encoding,
                               size_t expected)
    : entries_(entries), encoding_(encoding) {
  Reset(std::bit_ceil(std::max<size_t>(16, expected * 2)));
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
