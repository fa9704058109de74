// The draw itself, apart from the window that shows it: a random source,
// the pick of undrawn entries with the same chance for each, and the start / stop / abort
// of a roll. The stage calls Tick every 50 ms while Running and shows the entries it picked.
// A roll may show several names at once (a batch): each tick picks that many different
// entries, every set of them equally likely, and the stop makes all of them winners.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/EntryPool.h"

namespace tovrani {

// A linear congruential generator. The program starts it from the system's cryptographic
// source (app/Program.h): a draw that began from the same state on every run would let
// anyone who rehearses on the list know which name shows at which tick, and a restart
// after a crash would repeat the evening's first winners. Tests give it a state of their
// own, so a sequence can be checked.
class RandomSource {
 public:
  explicit RandomSource(uint32_t state = 0) : state_(state) {}
  // A number from 0 to range - 1 (0 when range is 0).
  uint32_t Next(uint32_t range);
  uint32_t State() const { return state_; }

 private:
  uint32_t state_;
};

// The index of the r-th undrawn entry (0-based, in file order), given the sorted indices of
// the drawn ones. The caller keeps r below the number of undrawn entries.
int32_t NthUndrawn(const std::vector<int32_t>& drawn, std::size_t r);

class DrawEngine {
 public:
  // `randomState` starts the random source: the program's from the system's cryptographic
  // source, a test's fixed.
  DrawEngine(EntryPool& pool, uint32_t randomState) : pool_(pool), random_(randomState) {}

  // How many names the next roll shows at once (at least 1); a roll shows fewer when fewer
  // are left to draw. Takes effect at the next start.
  void SetBatch(std::size_t names) { batch_ = names == 0 ? 1 : names; }
  std::size_t Batch() const { return batch_; }
  // Who may win the next roll: one flag per entry of the pool (an entry past the flags may
  // not). Empty: everyone. Takes effect at the next start.
  void SetEligible(std::vector<bool> eligible) { eligible_ = std::move(eligible); }

  // Picks the entries to show, each set of undrawn entries with the same chance; returns
  // the first, or nullptr when the pool has no one left to draw.
  const Entry* Tick();
  // Start or stop; returns the new Running. A stop marks the entries last shown as drawn.
  // With no one left to draw nothing starts, and a stop before this roll's first tick is
  // ignored.
  bool ToggleDraw();
  // Ends a roll without a winner.
  void Abort();
  // Whether a stop now would end the roll (it has shown names since it started).
  bool CanStop() const { return running_ && tickedThisRoll_; }
  // A stop on winners chosen apart from what the roll showed (a sealed evening's draw, whose
  // names follow from its seal, not from the tick the key came at): they are marked as drawn
  // and become the positions. Returns false, the roll going on, when it cannot stop yet.
  bool StopOn(std::vector<int32_t> winners);

  bool Running() const { return running_; }
  // The entry last shown (the first of a batch), and all of them in the order shown: at a
  // stop, the winners.
  int32_t Position() const { return positions_.empty() ? 0 : positions_.front(); }
  const std::vector<int32_t>& Positions() const { return positions_; }
  // How many names this roll shows (or the last one showed).
  std::size_t RollSize() const { return rollSize_; }
  // How many entries of the pool are not drawn yet.
  std::size_t Remaining() const;
  uint32_t RandomState() const { return random_.State(); }

 private:
  // The entries a roll may not show, sorted: the drawn ones and those not eligible. The
  // pool's flags may change between rolls (a new list, a reset); during a roll only the
  // engine's own stop marks, so they are read again only when not running.
  void ReadExcluded();

  EntryPool& pool_;
  RandomSource random_;
  std::vector<bool> eligible_;
  std::vector<int32_t> excluded_;  // sorted
  std::vector<int32_t> picked_;    // a tick's scratch: excluded_ and the names picked so far
  std::vector<int32_t> positions_;
  std::size_t batch_ = 1;
  std::size_t rollSize_ = 0;
  bool running_ = false;
  bool tickedThisRoll_ = false;
};

}  // namespace tovrani
