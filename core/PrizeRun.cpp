/*
 * Tracks how far each prize of the plan has been drawn and which one is current. drawn_ and
 * exhausted_ run parallel to plan_; Won and Voided move the counts, and the batch size and the
 * next prize are worked out from them on demand. PrizeToDraw builds a temporary run to choose
 * where to start.
 */
#include "core/PrizeRun.h"

#include <algorithm>
#include <utility>

namespace tovrani {

namespace {
std::size_t Count(int value) { return value > 0 ? static_cast<std::size_t>(value) : 0; }
}  // namespace

// current_ is checked against the member plan_, which must therefore be initialised first; an
// index outside the plan becomes 0.
PrizeRun::PrizeRun(PrizePlan plan, const std::map<std::string, std::size_t>& winnersByPrize,
                   std::size_t current)
    : plan_(std::move(plan)), current_(current < plan_.size() ? current : 0) {
  for (const Prize& prize : plan_) {
    const auto won = winnersByPrize.find(prize.Name);
    drawn_.push_back(won == winnersByPrize.end() ? 0 : won->second);
  }
  exhausted_.assign(plan_.size(), false);
}

std::size_t PrizeRun::Drawn(std::size_t index) const {
  if (index >= plan_.size()) return 0;
  // drawn_ itself may exceed Total; capping here keeps the subtraction in Left from wrapping.
  return std::min(drawn_[index], Count(plan_[index].Total));
}

std::size_t PrizeRun::Left(std::size_t index) const {
  if (index >= plan_.size()) return 0;
  return Count(plan_[index].Total) - Drawn(index);
}

std::size_t PrizeRun::NextBatch() const {
  if (!HasPlan()) return 1;
  // The last batch shrinks: Total 25, PerDraw 10 and 20 drawn give 5. A finished prize gives 0.
  return std::min(std::max<std::size_t>(Count(Current().PerDraw), 1), Left(current_));
}

std::size_t PrizeRun::BatchesDrawn() const {
  if (!HasPlan()) return 0;
  const std::size_t per = std::max<std::size_t>(Count(Current().PerDraw), 1);
  // Rounds up, so 12 drawn at 10 a press count as 2 batches.
  return (Drawn(current_) + per - 1) / per;
}

void PrizeRun::Won(std::size_t winners) { Won(winners, current_); }

void PrizeRun::Won(std::size_t winners, std::size_t index) {
  if (index < plan_.size()) drawn_[index] += winners;
}

void PrizeRun::Voided(std::size_t index) {
  if (index < plan_.size() && drawn_[index] > 0) --drawn_[index];
}

void PrizeRun::NoneEligibleLeft() {
  if (HasPlan()) exhausted_[current_] = true;
}

std::optional<std::size_t> PrizeRun::NextUndone() const {
  // Starts after the current prize and wraps round, never returning the current one: with 4 prizes
  // and current_ 2 it tries 3, 0, 1.
  for (std::size_t step = 1; step < plan_.size(); ++step) {
    const std::size_t index = (current_ + step) % plan_.size();
    if (Left(index) > 0 && !exhausted_[index]) return index;
  }
  return std::nullopt;
}

void PrizeRun::MoveTo(std::size_t index) {
  if (index < plan_.size()) current_ = index;
}

std::size_t PrizeToDraw(const PrizePlan& plan, const std::map<std::string, std::size_t>& won,
                        const std::string& chosen) {
  std::size_t index = 0;
  while (index < plan.size() && plan[index].Name != chosen) ++index;
  // A prize that is all drawn (the stage was left on it, or the program ended before it
  // could remember the next) gives way to the next with some left; a prize no longer in
  // the plan to the first with some left.
  if (index == plan.size()) index = 0;
  const PrizeRun run(plan, won, index);
  if (run.Left(index) > 0) return index;
  // When nothing is left anywhere the index stays as it was; for an empty plan that is 0.
  return run.NextUndone().value_or(index);
}

}  // namespace tovrani
