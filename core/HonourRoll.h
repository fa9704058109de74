// The roll of honour: every winner of a prize who still holds it, with the remark, in the
// order they were drawn, shown a page at a time once the prize is all drawn or when the
// operator asks (L). Read from the evening's rows (core/Evening: the record and the winners
// that wait), never from what the stage happened to show; the stage lays the pages out and
// turns them with the draw keys.
//
// A worked example, 三等奖 of 130 winners, 60 a page at the most:
//   Open(rows, "三等奖", 0, 60)   3 pages of 44, 44 and 42: page 1 of 3, winners 0..43
//   Turn()                         true: page 2 of 3
//   Turn()                         true: page 3 of 3
//   Turn()                         false: past the last page, the roll is left
// On a page, Tab (SelectNext) selects its winners in turn, for the stage to void one who is
// not in the room.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/PrizeRun.h"
#include "core/WinnersRecord.h"

namespace tovrani {

// The winners of `prize` (UTF-8; empty: the rows of no prize, as a draw without one writes
// them) among `rows` from the row at `fromRow` on, who still hold it: a void takes its
// winner off, a replacement is on in the place it was drawn.
std::vector<WinnerRow> HonourWinners(const std::vector<WinnerRow>& rows, const std::string& prize,
                                     std::size_t fromRow = 0);

// Which prize L shows with a plan: the prize of the draw on the screen (`shownPrize`, empty
// for none), else the plan's current prize once it has winners, else the prize of the latest
// row that won a prize of the plan, else the current prize.
std::string HonourPrizeFor(const PrizeRun& run, const std::vector<WinnerRow>& rows,
                           const std::string& shownPrize);

class HonourRoll {
 public:
  // Shows the roll of `prize`'s winners among `rows` from `fromRow` on, `mostPerPage` to a
  // page at the most (at least one). The pages are as even as they can be, so that every
  // page's names stand at one size.
  void Open(const std::vector<WinnerRow>& rows, std::string prize, std::size_t fromRow,
            std::size_t mostPerPage);
  // A draw key: the next page while there is one (true); past the last page the roll is
  // left (false).
  bool Turn();
  // Esc, or the stage closed.
  void Close();

  bool Shown() const { return shown_; }
  const std::string& Prize() const { return prize_; }
  const std::vector<WinnerRow>& Winners() const { return winners_; }
  // Counted from 0; never fewer than one page, an empty roll's too.
  std::size_t Page() const { return page_; }
  std::size_t Pages() const { return pages_; }
  std::size_t PerPage() const { return perPage_; }
  // The winners on the page shown now, in the order they were drawn.
  std::vector<WinnerRow> PageWinners() const;

  // A winner on the page selected for a void (a click; -1, or a cell past the page's
  // winners, selects none), and Tab (+1) and Shift+Tab (-1) from the selected one round the
  // page. A page turned, or the roll opened or left, selects none.
  void Select(int cell);
  void SelectNext(int step);
  int Selected() const { return selected_; }
  // The selected winner's row; nothing when none is selected.
  std::optional<WinnerRow> SelectedWinner() const;

 private:
  int selected_ = -1;  // a cell of the page shown
  bool shown_ = false;
  std::string prize_;
  std::vector<WinnerRow> winners_;
  std::size_t page_ = 0, pages_ = 1, perPage_ = 1;
};

}  // namespace tovrani
