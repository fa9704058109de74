// The draw: Tick picks, ToggleDraw starts and stops, Abort leaves without a winner.
#include "core/DrawEngine.h"

namespace tovrani {

uint32_t RandomSource::Next(uint32_t range) {
  state_ = state_ * 134775813u + 1u;
  return static_cast<uint32_t>((static_cast<uint64_t>(state_) * range) >> 32);
}

int32_t SearchForward(const EntryPool& pool, int32_t start) {
  const auto count = static_cast<int64_t>(pool.Entries.size());
  if (start < 0 || start >= count) return -1;
  int64_t position = start;
  for (int64_t k = 0; pool.Drawn[position] && k < count - 1; ++k) position = (position + 1) % count;
  return static_cast<int32_t>(position);
}

const Entry* DrawEngine::Tick() {
  if (pool_.Entries.empty()) return nullptr;
  const auto start = random_.Next(static_cast<uint32_t>(pool_.Entries.size()));
  position_ = SearchForward(pool_, static_cast<int32_t>(start));
  tickedThisRoll_ = true;
  return &pool_.Entries[position_];
}

bool DrawEngine::ToggleDraw() {
  if (!running_) {
    if (pool_.Entries.empty()) return false;
    running_ = true;
    tickedThisRoll_ = false;
    return true;
  }
  // The winner is the entry this roll last showed; before the first tick there is none,
  // and a stop then would re-announce whatever an earlier roll left at the position.
  if (!tickedThisRoll_) return true;
  running_ = false;
  if (position_ >= 0 && static_cast<size_t>(position_) < pool_.Drawn.size())
    pool_.Drawn[position_] = true;
  return false;
}

void DrawEngine::Abort() { running_ = false; }

}  // namespace tovrani
