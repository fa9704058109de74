/*
 * Turns a key and an event number into a repeatable stream of 32-bit words, and picks candidates
 * with it. PickForEvent draws each position through PickBelow, which takes words from Next until
 * one is usable, so equal inputs in equal order give equal picks.
 */
#include "core/EventWords.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovrani {

EventWords::EventWords(const Digests& digests, const Digest& key, std::size_t event)
    : digests_(digests), key_(key), event_(event) {}

std::uint32_t EventWords::Next() {
  if (used_ == words_.size()) {
    words_ = digests_.HmacSha256(
        std::string_view(reinterpret_cast<const char*>(key_.data()), key_.size()),
        "event " + std::to_string(event_) + " block " + std::to_string(block_));
    ++block_;
    used_ = 0;
  }
  // Big-endian, so the result does not depend on the machine: bytes 0, 0, 1, 2 give 258. One
  // 32-byte block yields eight words.
  const std::uint32_t word = (std::uint32_t{words_[used_]} << 24) |
                             (std::uint32_t{words_[used_ + 1]} << 16) |
                             (std::uint32_t{words_[used_ + 2]} << 8) | words_[used_ + 3];
  used_ += 4;
  return word;
}

std::uint32_t PickBelow(EventWords& words, std::uint32_t m) {
  if (m == 0) throw std::invalid_argument("nothing to pick from");
  // The words at or above the largest multiple of m below 2^32 are passed over, so that
  // every position is equally likely.
  const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % m);
  for (;;) {
    const std::uint32_t u = words.Next();
    // With m = 10 the limit is 4294967290, so the top six words are passed over.
    if (u < limit) return u % m;
  }
}

std::vector<std::int32_t> PickForEvent(const Digests& digests, const Digest& key, std::size_t event,
                                       std::vector<std::int32_t> candidates, std::size_t count) {
  EventWords words(digests, key, event);
  std::vector<std::int32_t> picks;
  count = std::min(count, candidates.size());
  picks.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t at = PickBelow(words, static_cast<std::uint32_t>(candidates.size()));
    picks.push_back(candidates[at]);
    // Erasing keeps the others in order, which later picks depend on: taking position 1 of {4, 7,
    // 9} leaves {4, 9}.
    candidates.erase(candidates.begin() + at);
  }
  return picks;
}

}  // namespace tovrani
