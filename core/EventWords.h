// The sealed draw's arithmetic of one event (core/Notary.h shows it whole): the words an
// event's key gives, and the picks they make among the candidates. Plain functions of their
// inputs, so the tests and the hall's checker (tools/verify-draw.py) reach the same answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Digests.h"

namespace tovrani {

// The random words of one event, in order: the blocks HMAC-SHA256(K, "event <n> block <j>")
// read as big-endian 32-bit words. It refers to `digests` and `key`, which outlive it.
class EventWords {
 public:
  EventWords(const Digests& digests, const Digest& key, std::size_t event);
  std::uint32_t Next();

 private:
  const Digests& digests_;
  const Digest& key_;
  std::size_t event_;
  std::size_t block_ = 0;
  Digest words_{};
  std::size_t used_ = 8 * 4;  // bytes of words_ used
};
// A position below `m` (1 .. 2^32-1) from the words, without the bias of a plain modulo.
std::uint32_t PickBelow(EventWords& words, std::uint32_t m);
// Picks `count` of `candidates` (at most their number) for event `event`; returns the
// picked candidates in pick order.
std::vector<std::int32_t> PickForEvent(const Digests& digests, const Digest& key, std::size_t event,
                                       std::vector<std::int32_t> candidates, std::size_t count);

}  // namespace tovrani
