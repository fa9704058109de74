// The draw itself, apart from the window that shows it: a deterministic random source,
// the pick of an undrawn entry with the same chance for each, and the start / stop / abort
// of a roll. The stage calls Tick every 50 ms while Running and shows the entry it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/EntryPool.h"

namespace tovrani {

// A linear congruential generator whose state starts at 0 and is never seeded, so the
// same presses give the same winners on every run of the program.
class RandomSource {
 public:
  explicit RandomSource(uint32_t state = 0) : state_(state) {}
  // A number from 0 to range - 1 (0 when range is 0).
  uint32_t Next(uint32_t range);
  uint32_t State() const { return state_; }

 private:
  uint32_t state_;
};

// The indices of the pool's drawn entries, in file order.
std::vector<int32_t> DrawnIndices(const EntryPool& pool);

// The index of the r-th undrawn entry (0-based, in file order), given the sorted indices of
// the drawn ones. The caller keeps r below the number of undrawn entries.
int32_t NthUndrawn(const std::vector<int32_t>& drawn, std::size_t r);

class DrawEngine {
 public:
  explicit DrawEngine(EntryPool& pool) : pool_(pool) {}

  // Picks the entry to show, each undrawn entry with the same chance; nullptr when the
  // pool has no one left to draw.
  const Entry* Tick();
  // Start or stop; returns the new Running. A stop marks the entry last shown as drawn.
  // With no one left to draw nothing starts, and a stop before this roll's first tick is
  // ignored.
  bool ToggleDraw();
  // Ends a roll without a winner.
  void Abort();

  bool Running() const { return running_; }
  int32_t Position() const { return position_; }
  // How many entries of the pool are not drawn yet.
  std::size_t Remaining() const;

 private:
  // The pool's flags may change between rolls (a new list, a reset); during a roll only
  // the engine's own stop marks, so the drawn list is read again only when not running.
  void ReadDrawn();

  EntryPool& pool_;
  RandomSource random_;
  std::vector<int32_t> drawn_;  // sorted; the drawn entries of the pool as last read
  int32_t position_ = 0;
  bool running_ = false;
  bool tickedThisRoll_ = false;
};

}  // namespace tovrani
