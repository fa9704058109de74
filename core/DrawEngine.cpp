// The draw: Tick picks, ToggleDraw starts and stops, Abort leaves without a winner.
#include "core/DrawEngine.h"

#include <algorithm>

namespace tovrani {

uint32_t RandomSource::Next(uint32_t range) {
  state_ = state_ * 134775813u + 1u;
  return static_cast<uint32_t>((static_cast<uint64_t>(state_) * range) >> 32);
}

std::vector<int32_t> DrawnIndices(const EntryPool& pool) {
  std::vector<int32_t> drawn;
  const std::size_t flagged = std::min(pool.Entries.size(), pool.Drawn.size());
  for (std::size_t i = 0; i < flagged; ++i)
    if (pool.Drawn[i]) drawn.push_back(static_cast<int32_t>(i));
  return drawn;
}

int32_t NthUndrawn(const std::vector<int32_t>& drawn, std::size_t r) {
  // drawn[j] - j undrawn entries come before the j-th drawn one, a count that never falls
  // along the list; the entry sought comes after every drawn one whose count is at most r.
  std::size_t low = 0, high = drawn.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (static_cast<std::size_t>(drawn[mid]) - mid <= r) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return static_cast<int32_t>(r + low);
}

void DrawEngine::ReadDrawn() { drawn_ = DrawnIndices(pool_); }

std::size_t DrawEngine::Remaining() const {
  const std::size_t count = pool_.Entries.size();
  const auto flagged = static_cast<std::ptrdiff_t>(std::min(count, pool_.Drawn.size()));
  return count - static_cast<std::size_t>(
                     std::count(pool_.Drawn.begin(), pool_.Drawn.begin() + flagged, true));
}

const Entry* DrawEngine::Tick() {
  if (!running_) ReadDrawn();
  const std::size_t count = pool_.Entries.size();
  if (drawn_.size() >= count) return nullptr;
  // A pick among the undrawn only: searching on from a random entry past the drawn ones
  // would favour whoever follows a run of earlier winners.
  const auto undrawn = static_cast<uint32_t>(count - drawn_.size());
  position_ = NthUndrawn(drawn_, random_.Next(undrawn));
  tickedThisRoll_ = true;
  return &pool_.Entries[static_cast<std::size_t>(position_)];
}

bool DrawEngine::ToggleDraw() {
  if (!running_) {
    ReadDrawn();
    // When everyone has won, a roll could only announce an earlier winner again.
    if (drawn_.size() >= pool_.Entries.size()) return false;
    running_ = true;
    tickedThisRoll_ = false;
    return true;
  }
  // The winner is the entry this roll last showed; before the first tick there is none,
  // and a stop then would re-announce whatever an earlier roll left at the position.
  if (!tickedThisRoll_) return true;
  running_ = false;
  const auto position = static_cast<std::size_t>(position_);
  if (position_ >= 0 && position < pool_.Entries.size() && position < pool_.Drawn.size() &&
      !pool_.Drawn[position]) {
    pool_.Drawn[position] = true;
    drawn_.insert(std::lower_bound(drawn_.begin(), drawn_.end(), position_), position_);
  }
  return false;
}

void DrawEngine::Abort() { running_ = false; }

}  // namespace tovrani
