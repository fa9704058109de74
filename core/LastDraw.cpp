/*
 * Moves the cells between selecting and rolling: voiding the selected one empties it and blocks
 * selection until a replacement, a give-up, a new draw or a clear resets rolling_. selected_ and
 * rolling_ index cells_, and at most one is set.
 */
#include "core/LastDraw.h"

namespace tovrani {

void LastDraw::Stopped(const std::vector<int32_t>& entries, const std::string& prize,
                       std::size_t prizeIndex) {
  cells_.clear();
  for (const int32_t entry : entries) cells_.push_back({entry, prize, prizeIndex});
  selected_ = -1;
  rolling_ = -1;
}

bool LastDraw::Selectable(int cell) const {
  return rolling_ < 0 && cell >= 0 && static_cast<std::size_t>(cell) < cells_.size() &&
         cells_[static_cast<std::size_t>(cell)].Entry >= 0;
}

bool LastDraw::Select(int cell) {
  selected_ = Selectable(cell) ? cell : -1;
  return selected_ >= 0;
}

void LastDraw::SelectNext(int step) {
  const int count = static_cast<int>(cells_.size());
  if (count == 0 || rolling_ >= 0 || step == 0) return;
  const int direction = step > 0 ? 1 : -1;
  // From nothing selected, Tab starts at the first cell and Shift+Tab at the last.
  int cell = selected_ >= 0 ? selected_ : (direction > 0 ? -1 : count);
  // The last of count tries lands back on the starting cell, so a lone winner stays selected.
  for (int tried = 0; tried < count; ++tried) {
    // Adding count keeps a backward step in range: of three cells, 0 - 1 gives -1, then 2.
    cell = ((cell + direction) % count + count) % count;
    if (Selectable(cell)) {
      selected_ = cell;
      return;
    }
  }
  selected_ = -1;
}

std::optional<LastDraw::Cell> LastDraw::Void() {
  if (!Selectable(selected_)) return std::nullopt;
  Cell& cell = cells_[static_cast<std::size_t>(selected_)];
  // Copied before Entry is cleared through the reference; the prize stays in the cell for the
  // replacement.
  const Cell voided = cell;
  cell.Entry = -1;
  rolling_ = selected_;
  selected_ = -1;
  return voided;
}

void LastDraw::ReplacementStopped(int32_t entry) {
  // Without a pending void, rolling_ is -1 and no valid index.
  if (rolling_ < 0) return;
  cells_[static_cast<std::size_t>(rolling_)].Entry = entry;
  rolling_ = -1;
}

void LastDraw::NoneLeftToRedraw() { rolling_ = -1; }

void LastDraw::Clear() {
  cells_.clear();
  selected_ = -1;
  rolling_ = -1;
}

std::vector<int32_t> LastDraw::Entries() const {
  std::vector<int32_t> entries;
  for (const Cell& cell : cells_)
    if (cell.Entry >= 0) entries.push_back(cell.Entry);
  return entries;
}

}  // namespace tovrani
