// What the stage shows after a stop: the last draw's winners, one per cell, each with the
// prize it won and the pool entry it came from; the cell the operator selected for a void;
// and the cell a void's replacement rolls in. The stage maps its keys to the verbs here and
// draws the readings, so every sequence of keys can be followed without a window.
//
// A worked example, a batch of three for 三等奖:
//   Stopped({7, 2, 9}, "三等奖", 0)  cells 7 | 2 | 9, nothing selected
//   SelectNext(+1), SelectNext(+1)  cell 1 (entry 2) selected
//   Void()                          returns entry 2 under 三等奖; cell 1 rolls, empty
//   ReplacementStopped(4)           cells 7 | 4 | 9
//   Select(1), Void()               entry 4 voided; cell 1 rolls again
//   NoneLeftToRedraw()              cells 7 | - | 9: cell 1 stays empty, and Tab from
//                                   cell 0 goes on to cell 2
//   Clear()                         the stage closed, or a new draw began: no cells
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrani {

class LastDraw {
 public:
  struct Cell {
    int32_t Entry = -1;          // the pool's entry; -1: empty (a void that found no replacement)
    std::string Prize;           // the prize it won, as the record writes it (UTF-8)
    std::size_t PrizeIndex = 0;  // its place in the plan (0 without a plan)
  };

  // A stop of a whole draw: its winners, one per cell, all of `prize`.
  void Stopped(const std::vector<int32_t>& entries, const std::string& prize,
               std::size_t prizeIndex);
  // The operator selected a cell (a click); -1, or an empty cell, selects none. Nothing is
  // selected while a replacement rolls. Returns whether a cell is selected now.
  bool Select(int cell);
  // Tab (+1) and Shift+Tab (-1): the next winner from the selected one, round the cells,
  // passing over empty ones.
  void SelectNext(int step);
  // The second Delete: the selected winner is voided, and its cell waits for the
  // replacement. Returns the voided cell as it was; nothing when none is selected.
  std::optional<Cell> Void();
  // The replacement's roll stopped on `entry`: it takes the cell, under the voided
  // winner's prize.
  void ReplacementStopped(int32_t entry);
  // No one may win in the voided winner's place, or the replacement's roll was left: the
  // cell stays empty.
  void NoneLeftToRedraw();
  // The stage closed, or a new draw began: nothing of the last one is on the screen.
  void Clear();

  std::size_t Count() const { return cells_.size(); }
  bool Empty() const { return cells_.empty(); }
  const Cell& At(std::size_t cell) const { return cells_.at(cell); }
  const std::vector<Cell>& Cells() const { return cells_; }
  int Selected() const { return selected_; }
  // The cell a replacement rolls in; -1 when none does.
  int Rolling() const { return rolling_; }
  // The entries on the screen now, in cell order (no empty cells).
  std::vector<int32_t> Entries() const;

 private:
  bool Selectable(int cell) const;

  std::vector<Cell> cells_;
  int selected_ = -1;
  int rolling_ = -1;
};

}  // namespace tovrani
