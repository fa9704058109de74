// Where the evening stands in its plan of prizes: which prize is drawn now, how many of each
// have won, and how many names the next press draws. The counts start from the winners
// record (see Evening::WinnersByPrize), so a restart goes on where the plan was.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
  // Whether the flow moves on from the current prize at the next press: it is all drawn,
  // or nobody it lets in is left to draw.
  bool CurrentClosed() const { return CurrentDone() || (HasPlan() && exhausted_[current_]); }

  // A stop: `winners` more of the current prize, or of the prize at `index` (a void's
  // replacement wins the voided winner's prize).
  void Won(std::size_t winners);
  void Won(std::size_t winners, std::size_t index);
  // A winner of the prize at `index` voided: one fewer of it.
  void Voided(std::size_t index);
  // Nobody the current prize lets in is left to draw: the flow goes on to the next prize.
  void NoneEligibleLeft();

  // The prize that comes after the current one: the next in the plan with some left,
  // else the first such before it; nothing when every other prize is drawn (or has nobody
  // left to draw). That is the order of an evening the organiser steers; a sealed evening
  // goes by its seal's stricter one (Notary::DuePrize: the first prize in the plan not full
  // and with candidates), which the stage asks instead.
  std::optional<std::size_t> NextUndone() const;
  void MoveTo(std::size_t index);

 private:
  PrizePlan plan_;
  std::vector<std::size_t> drawn_;  // one count per prize of the plan
  std::vector<bool> exhausted_;     // nobody it lets in was left, one per prize
  std::size_t current_ = 0;
};

// The prize a draw starts on, given the one the organiser chose (by name, UTF-8): that one
// while some of it is left, else the next with some left; a name not in the plan gives the
// first with some left. 0 when every prize is drawn.
std::size_t PrizeToDraw(const PrizePlan& plan, const std::map<std::string, std::size_t>& won,
                        const std::string& chosen);

}  // namespace tovrani
