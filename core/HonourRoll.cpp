/*
 * Works out who still holds a prize from the evening's rows and pages through the result. Open
 * takes its own copy of the standing winners, so rows added later show only after another Open.
 * Turn, PageWinners and the selection all work on that copy, and the selection is a cell of the
 * current page, not an index into the whole list.
 */
#include "core/HonourRoll.h"

#include <algorithm>

namespace tovrani {

std::vector<WinnerRow> HonourWinners(const std::vector<WinnerRow>& rows, const std::string& prize,
                                     std::size_t fromRow) {
  // A void takes back the latest row before it of the same winner and prize, as
  // StandingWinners does; rows before `fromRow` are weighed too, so that a void in this
  // showing of a winner before it takes nobody else off.
  std::vector<std::size_t> standing;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const WinnerRow& row = rows[i];
    if (row.Prize != prize) continue;
    if (!IsVoid(row)) {
      standing.push_back(i);
      continue;
    }
    const std::string key = WinnerKey(row.Name, row.Remark);
    // Searching from the back takes off the latest match: rows A, B, A, void A leave indices 0 and
    // 1. A void without a match changes nothing.
    for (auto it = standing.rbegin(); it != standing.rend(); ++it) {
      if (WinnerKey(rows[*it].Name, rows[*it].Remark) == key) {
        // A reverse iterator's base lies one element further on, hence the next. The erase
        // invalidates `it`, so the loop must stop here.
        standing.erase(std::next(it).base());
        break;
      }
    }
  }
  std::vector<WinnerRow> winners;
  for (const std::size_t i : standing)
    if (i >= fromRow) winners.push_back(rows[i]);
  return winners;
}

std::string HonourPrizeFor(const PrizeRun& run, const std::vector<WinnerRow>& rows,
                           const std::string& shownPrize) {
  if (!shownPrize.empty()) return shownPrize;
  if (!run.HasPlan()) return {};
  const std::string& current = run.Current().Name;
  if (run.Drawn(run.CurrentIndex()) > 0) return current;
  // Only the void rows are skipped; a winner's row that was voided later still counts.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (IsVoid(*row)) continue;
    for (const Prize& prize : run.Plan())
      if (prize.Name == row->Prize) return row->Prize;
  }
  return current;
}

void HonourRoll::Open(const std::vector<WinnerRow>& rows, std::string prize, std::size_t fromRow,
                      std::size_t mostPerPage) {
  winners_ = HonourWinners(rows, prize, fromRow);
  prize_ = std::move(prize);
  mostPerPage = std::max<std::size_t>(mostPerPage, 1);
  pages_ = std::max<std::size_t>(1, (winners_.size() + mostPerPage - 1) / mostPerPage);
  // Both divisions round up: 61 winners at 60 give 2 pages, then 31 a page, so 31 and 30.
  perPage_ = std::max<std::size_t>(1, (winners_.size() + pages_ - 1) / pages_);
  page_ = 0;
  selected_ = -1;
  shown_ = true;
}

bool HonourRoll::Turn() {
  if (!shown_) return false;
  selected_ = -1;
  if (page_ + 1 < pages_) {
    ++page_;
    return true;
  }
  Close();
  return false;
}

void HonourRoll::Close() {
  shown_ = false;
  selected_ = -1;
  winners_.clear();
  page_ = 0;
  pages_ = 1;
}

std::vector<WinnerRow> HonourRoll::PageWinners() const {
  if (!shown_) return {};
  const std::size_t first = std::min(page_ * perPage_, winners_.size());
  const std::size_t last = std::min(first + perPage_, winners_.size());
  return {winners_.begin() + static_cast<std::ptrdiff_t>(first),
          winners_.begin() + static_cast<std::ptrdiff_t>(last)};
}

void HonourRoll::Select(int cell) {
  // A roll not shown has no page winners, so every cell selects none.
  const int count = static_cast<int>(PageWinners().size());
  selected_ = cell >= 0 && cell < count ? cell : -1;
}

void HonourRoll::SelectNext(int step) {
  const int count = static_cast<int>(PageWinners().size());
  if (count == 0 || step == 0) return;
  // From nothing selected, Tab starts at the first winner and Shift+Tab at the last.
  const int from = selected_ >= 0 ? selected_ : (step > 0 ? -1 : count);
  // Adding count keeps the remainder from going negative: of 5 winners, back from 0 gives -1, then
  // 4.
  selected_ = ((from + (step > 0 ? 1 : -1)) % count + count) % count;
}

std::optional<WinnerRow> HonourRoll::SelectedWinner() const {
  const std::vector<WinnerRow> page = PageWinners();
  if (selected_ < 0 || static_cast<std::size_t>(selected_) >= page.size()) return std::nullopt;
  return page[static_cast<std::size_t>(selected_)];
}

}  // namespace tovrani
