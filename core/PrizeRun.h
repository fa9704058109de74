// Where the evening stands in its plan of prizes: which prize is drawn now, how many of each
// have won, and how many names the next press draws. The counts start from the winners
// record (see Evening::WinnersByPrize), so a restart goes on where the plan was.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "core/PrizePlan.h"

namespace tovrani {

class PrizeRun {
 public:
  // No plan: one name per press, for the prize the organiser typed.
  PrizeRun() = default;
  // `current` is the prize to draw first; past the plan's end, the first.
  PrizeRun(PrizePlan plan, const std::map<std::string, std::size_t>& winnersByPrize,
           std::size_t current);

  bool HasPlan() const { return !plan_.empty(); }
  const PrizePlan& Plan() const { return plan_; }
  std::size_t CurrentIndex() const { return current_; }
  // The prize drawn now; only with a plan.
  const Prize& Current() const { return plan_.at(current_); }

  // How many of the prize at `index` have won (never more than its total), and how many
  // are left.
  std::size_t Drawn(std::size_t index) const;
  std::size_t Left(std::size_t index) const;
  // How many names the next press of the current prize draws: its per-draw count, but never
  // more than is left of it. 0 when it is all drawn.
  std::size_t NextBatch() const;
  // How many batches of the current prize have been drawn, counted from its winners.
  std::size_t BatchesDrawn() const;
  bool CurrentDone() const { return HasPlan() && Left(current_) == 0; }

  // A stop: `winners` more of the current prize.
  void Won(std::size_t winners);
  // A winner of the current prize voided: one fewer.
  void Voided();

  // The prize that comes after the current one: the next in the plan with some left,
  // else the first such before it; nothing when every other prize is drawn.
  std::optional<std::size_t> NextUndone() const;
  void MoveTo(std::size_t index);

 private:
  PrizePlan plan_;
  std::vector<std::size_t> drawn_;  // one count per prize of the plan
  std::size_t current_ = 0;
};

}  // namespace tovrani
