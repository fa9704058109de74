// The draw: Tick picks, ToggleDraw starts and stops, Abort leaves without a winner.
#include "core/DrawEngine.h"

#include <algorithm>

namespace tovrani {

uint32_t RandomSource::Next(uint32_t range) {
  state_ = state_ * 134775813u + 1u;
  return static_cast<uint32_t>((static_cast<uint64_t>(state_) * range) >> 32);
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

void DrawEngine::ReadExcluded() {
  excluded_.clear();
  const std::size_t count = pool_.Entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    const bool drawn = i < pool_.Drawn.size() && pool_.Drawn[i];
    const bool eligible = eligible_.empty() || (i < eligible_.size() && eligible_[i]);
    if (drawn || !eligible) excluded_.push_back(static_cast<int32_t>(i));
  }
}

std::size_t DrawEngine::Remaining() const {
  const std::size_t count = pool_.Entries.size();
  const auto flagged = static_cast<std::ptrdiff_t>(std::min(count, pool_.Drawn.size()));
  return count - static_cast<std::size_t>(
                     std::count(pool_.Drawn.begin(), pool_.Drawn.begin() + flagged, true));
}

const Entry* DrawEngine::Tick() {
  if (!running_) {
    ReadExcluded();
    rollSize_ = std::min(batch_, pool_.Entries.size() - excluded_.size());
  }
  const std::size_t count = pool_.Entries.size();
  if (excluded_.size() >= count || rollSize_ == 0) return nullptr;
  // One name after another, each among those neither excluded nor picked already in this
  // tick: every ordered pick of n names has the same chance, and so has every set. Searching
  // on from a random entry past the drawn ones would favour whoever follows a run of them.
  positions_.clear();
  picked_ = excluded_;
  for (std::size_t n = 0; n < rollSize_; ++n) {
    const auto open = static_cast<uint32_t>(count - picked_.size());
    const int32_t position = NthUndrawn(picked_, random_.Next(open));
    positions_.push_back(position);
    picked_.insert(std::lower_bound(picked_.begin(), picked_.end(), position), position);
  }
  tickedThisRoll_ = true;
  return &pool_.Entries[static_cast<std::size_t>(positions_.front())];
}

bool DrawEngine::ToggleDraw() {
  if (!running_) {
    ReadExcluded();
    // When everyone has won, a roll could only announce an earlier winner again.
    if (excluded_.size() >= pool_.Entries.size()) return false;
    rollSize_ = std::min(batch_, pool_.Entries.size() - excluded_.size());
    running_ = true;
    tickedThisRoll_ = false;
    return true;
  }
  // The winners are the entries this roll last showed; before the first tick there are
  // none, and a stop then would re-announce whatever an earlier roll left on the screen.
  if (!tickedThisRoll_) return true;
  running_ = false;
  for (const int32_t position : positions_) {
    const auto at = static_cast<std::size_t>(position);
    if (position >= 0 && at < pool_.Entries.size() && at < pool_.Drawn.size())
      pool_.Drawn[at] = true;
  }
  return false;
}

void DrawEngine::Abort() { running_ = false; }

bool DrawEngine::StopOn(std::vector<int32_t> winners) {
  if (!CanStop()) return false;
  positions_ = std::move(winners);
  return !ToggleDraw();
}

}  // namespace tovrani
