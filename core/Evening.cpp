#include "core/Evening.h"

namespace tovrani {

bool Evening::AddWinner(WinnerRow winner) {
  waiting_.push_back(std::move(winner));
  return WriteWaiting();
}

bool Evening::AddWinners(std::vector<WinnerRow> winners) {
  waiting_.insert(waiting_.end(), std::make_move_iterator(winners.begin()),
                  std::make_move_iterator(winners.end()));
  return WriteWaiting();
}

bool Evening::WriteWaiting() {
  try {
    // All of them in one write: the rows of a batch are on the disk together or not at all.
    if (!waiting_.empty()) AppendWinners(record_, waiting_);
    waiting_.clear();
    waitReason_ = 0;
    return true;
  } catch (const RecordWriteError& error) {
    waitReason_ = error.Errno();
    return false;
  }
}

}  // namespace tovrani

namespace tovrani {

std::map<std::string, std::size_t> Evening::WinnersByPrize() const {
  // A void follows the winner's own row, which it takes back.
  std::map<std::string, std::ptrdiff_t> counts;
  auto count = [&](const WinnerRow& row) { counts[row.Prize] += IsVoid(row) ? -1 : 1; };
  for (const WinnerRow& row : ReadWinners(record_)) count(row);
  for (const WinnerRow& row : waiting_) count(row);
  std::map<std::string, std::size_t> winners;
  for (const auto& [prize, n] : counts)
    if (n > 0) winners[prize] = static_cast<std::size_t>(n);
  return winners;
}

}  // namespace tovrani
