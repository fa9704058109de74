/*
 * Keeps the evening's rows in two lists, those in the record and those still waiting, and works
 * out prize counts and eligibility from both. A stop adds to the waiting list, and WriteWaiting
 * passes the whole list over once the append has gone through. People are matched by WinnerKey
 * over UTF-8, so pool entries are converted first. SetDrawList has to come before RowOf and
 * EntryOf, which otherwise take the pool's bytes as they are.
 */
#include "core/Evening.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace tovrani {

std::vector<WinnerRow> StandingWinners(const std::vector<WinnerRow>& rows) {
  std::vector<WinnerRow> standing;
  for (const WinnerRow& row : rows) {
    if (!IsVoid(row)) {
      standing.push_back(row);
      continue;
    }
    const std::string key = WinnerKey(row.Name, row.Remark);
    // Searched from the back, so a void takes the nearest earlier win: after two wins and one void
    // of the same key and prize, the first win stays. A void without a match is dropped.
    for (auto it = standing.rbegin(); it != standing.rend(); ++it) {
      if (it->Prize == row.Prize && WinnerKey(it->Name, it->Remark) == key) {
        // base() of a reverse iterator lies one element further on, so the next one's base() is
        // this row. The erase invalidates the iterators, hence the break.
        standing.erase(std::next(it).base());
        break;
      }
    }
  }
  return standing;
}

void Evening::SetRecord(std::filesystem::path record) {
  record_ = std::move(record);
  // Rows read from the former path must not count for the new one. Waiting rows stay, and go to
  // the new record.
  written_.clear();
}

void Evening::ReadRecord() { written_ = ReadWinners(record_); }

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
    // Not reached when the append throws, so a failed try leaves both lists as they were and the
    // next call takes the same rows in the same order.
    written_.insert(written_.end(), waiting_.begin(), waiting_.end());
    waiting_.clear();
    waitReason_ = 0;
    return true;
  } catch (const RecordWriteError& error) {
    waitReason_ = error.Errno();
    return false;
  }
}

std::vector<WinnerRow> Evening::Rows() const {
  std::vector<WinnerRow> rows = written_;
  rows.insert(rows.end(), waiting_.begin(), waiting_.end());
  return rows;
}

std::size_t Evening::WaitingPeople() const {
  std::unordered_set<std::string> people;
  for (const WinnerRow& row : waiting_) people.insert(WinnerKey(row.Name, row.Remark));
  return people.size();
}

std::map<std::string, std::size_t> Evening::WinnersByPrize() const {
  // A void follows the winner's own row, which it takes back.
  std::map<std::string, std::ptrdiff_t> counts;
  // Counted signed: a void without its winner's row takes a prize to -1, which would be huge as a
  // std::size_t. Prizes at zero or below are left out of the result.
  auto count = [&](const WinnerRow& row) { counts[row.Prize] += IsVoid(row) ? -1 : 1; };
  for (const WinnerRow& row : written_) count(row);
  for (const WinnerRow& row : waiting_) count(row);
  std::map<std::string, std::size_t> winners;
  for (const auto& [prize, n] : counts)
    if (n > 0) winners[prize] = static_cast<std::size_t>(n);
  return winners;
}

void Evening::SetDrawList(std::string listFile,
                          std::function<std::string(std::string_view)> toUtf8) {
  drawList_ = std::move(listFile);
  toUtf8_ = std::move(toUtf8);
}

WinnerRow Evening::RowOf(const Entry& entry, const std::string& prize, const std::string& time,
                         const std::string& note) const {
  auto utf8 = [&](const std::string& bytes) { return toUtf8_ ? toUtf8_(bytes) : bytes; };
  return {time, prize, utf8(entry.Name), utf8(entry.Remark), drawList_, note};
}

std::int32_t Evening::EntryOf(const EntryPool& pool, const WinnerRow& winner) const {
  const std::string key = WinnerKey(winner.Name, winner.Remark);
  auto utf8 = [&](const std::string& bytes) { return toUtf8_ ? toUtf8_(bytes) : bytes; };
  auto same = [&](std::size_t i) {
    const Entry& entry = pool.Entries[i];
    return WinnerKey(utf8(entry.Name), utf8(entry.Remark)) == key;
  };
  for (const LastDraw::Cell& cell : last_.Cells())
    if (cell.Entry >= 0 && static_cast<std::size_t>(cell.Entry) < pool.Entries.size() &&
        cell.Prize == winner.Prize && same(static_cast<std::size_t>(cell.Entry)))
      return cell.Entry;
  // The log holds the prize as the notary writes it.
  const std::string logged = LogPrize(winner.Prize);
  // The first undrawn namesake, kept while the search goes on for a drawn one. In a sealed evening
  // it stays -1, so an entry the notary does not list for this prize is not returned.
  std::int32_t found = -1;
  for (std::size_t i = 0; i < pool.Entries.size(); ++i) {
    if (!same(i)) continue;
    const auto at = static_cast<std::int32_t>(i);
    if (Sealed()) {
      const auto& won = notary_->Winners();
      if (std::find(won.begin(), won.end(), std::pair(at, logged)) != won.end()) return at;
      continue;
    }
    if (i < pool.Drawn.size() && pool.Drawn[i]) return at;
    if (found < 0) found = at;
  }
  return found;
}

std::vector<bool> LetInByBoth(const std::vector<bool>& one, const std::vector<bool>& other) {
  if (one.empty()) return other;
  if (other.empty()) return one;
  // A flag missing from the shorter list counts as out: {1, 1, 0} with {1, 0} gives {1, 0, 0}.
  std::vector<bool> both(std::max(one.size(), other.size()), false);
  for (std::size_t i = 0; i < both.size(); ++i)
    both[i] = i < one.size() && one[i] && i < other.size() && other[i];
  return both;
}

std::vector<bool> Evening::EligibleFor(
    const EntryPool& pool, const Prize& prize,
    const std::function<std::string(std::string_view)>& toUtf8) const {
  const EligibilityRule rule = ParseEligibility(prize.Eligibility);
  std::unordered_set<std::string> won;
  if (run_.HasPlan()) {
    auto note = [&](const WinnerRow& row) {
      if (row.Prize == prize.Name) won.insert(WinnerKey(row.Name, row.Remark));
    };
    for (const WinnerRow& row : written_) note(row);
    for (const WinnerRow& row : waiting_) note(row);
  }
  if (rule.Everyone() && won.empty()) return {};
  std::vector<bool> eligible;
  eligible.reserve(pool.Entries.size());
  for (const Entry& entry : pool.Entries) {
    const std::string remark = toUtf8(entry.Remark);
    // Qualified because the member of the same name hides the free function.
    bool in = rule.Everyone() || tovrani::EligibleFor(remark, rule);
    if (in && !won.empty()) in = !won.count(WinnerKey(toUtf8(entry.Name), remark));
    eligible.push_back(in);
  }
  return eligible;
}

}  // namespace tovrani
