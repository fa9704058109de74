// The draw itself, apart from the window that shows it: a deterministic random source,
// the forward search for an undrawn entry, and the start / stop / abort of a roll.
// The stage calls Tick every 50 ms while Running and shows the entry it returns.
#pragma once

#include <cstdint>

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

// The first undrawn entry at or after start, wrapping around, looking at most at every
// entry once; when all are drawn, the entry just before start. -1 for an empty pool or a
// start outside it.
int32_t SearchForward(const EntryPool& pool, int32_t start);

class DrawEngine {
 public:
  explicit DrawEngine(EntryPool& pool) : pool_(pool) {}

  // Picks the entry to show; nullptr when the pool is empty.
  const Entry* Tick();
  // Start or stop; returns the new Running. A stop marks the entry last shown as drawn.
  // With an empty pool nothing starts, and a stop before this roll's first tick is ignored.
  bool ToggleDraw();
  // Ends a roll without a winner.
  void Abort();

  bool Running() const { return running_; }
  int32_t Position() const { return position_; }

 private:
  EntryPool& pool_;
  RandomSource random_;
  int32_t position_ = 0;
  bool running_ = false;
  bool tickedThisRoll_ = false;
};

}  // namespace tovrani
