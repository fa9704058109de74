#include "core/PrizeRun.h"

#include <algorithm>
#include <utility>

namespace tovrani {

namespace {
std::size_t Count(int value) { return value > 0 ? static_cast<std::size_t>(value) : 0; }
}  // namespace

PrizeRun::PrizeRun(PrizePlan plan, const std::map<std::string, std::size_t>& winnersByPrize,
                   std::size_t current)
    : plan_(std::move(plan)), current_(current < plan_.size() ? current : 0) {
  for (const Prize& prize : plan_) {
    const auto won = winnersByPrize.find(prize.Name);
    drawn_.push_back(won == winnersByPrize.end() ? 0 : won->second);
  }
}

std::size_t PrizeRun::Drawn(std::size_t index) const {
  if (index >= plan_.size()) return 0;
  return std::min(drawn_[index], Count(plan_[index].Total));
}

std::size_t PrizeRun::Left(std::size_t index) const {
  if (index >= plan_.size()) return 0;
  return Count(plan_[index].Total) - Drawn(index);
}

std::size_t PrizeRun::NextBatch() const {
  if (!HasPlan()) return 1;
  return std::min(std::max<std::size_t>(Count(Current().PerDraw), 1), Left(current_));
}

std::size_t PrizeRun::BatchesDrawn() const {
  if (!HasPlan()) return 0;
  const std::size_t per = std::max<std::size_t>(Count(Current().PerDraw), 1);
  return (Drawn(current_) + per - 1) / per;
}

void PrizeRun::Won(std::size_t winners) {
  if (HasPlan()) drawn_[current_] += winners;
}

void PrizeRun::Voided() {
  if (HasPlan() && drawn_[current_] > 0) --drawn_[current_];
}

std::optional<std::size_t> PrizeRun::NextUndone() const {
  for (std::size_t step = 1; step < plan_.size(); ++step) {
    const std::size_t index = (current_ + step) % plan_.size();
    if (Left(index) > 0) return index;
  }
  return std::nullopt;
}

void PrizeRun::MoveTo(std::size_t index) {
  if (index < plan_.size()) current_ = index;
}

}  // namespace tovrani
