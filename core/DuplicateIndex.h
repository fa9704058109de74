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

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace tovrani
