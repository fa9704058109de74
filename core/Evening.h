// The evening's state, apart from any window: the winners record it writes to, the winners
// that wait in memory because the record could not be written, and which entrants of a new
// pool are out because they won earlier this evening. The stage tells it of each winner at
// the stop; the settings window asks it what to show.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/EntryPool.h"
#include "core/WinnersRecord.h"

namespace tovrani {

class Evening {
 public:
  // The winners record, "中奖记录.csv" in the settings folder, which the settings window
  // finds as it starts.
  const std::filesystem::path& Record() const { return record_; }
  void SetRecord(std::filesystem::path record) { record_ = std::move(record); }

  // A stop: the winner goes into the record at once, after any that wait. A record that
  // cannot be written never stops the show: the winner waits, and is tried again with the
  // next one. Returns whether every winner is now in the record.
  bool AddWinner(WinnerRow winner);
  // A stop on a batch: all its winners go in with one write and one flush, after any that
  // wait; when the record cannot be written they all wait.
  bool AddWinners(std::vector<WinnerRow> winners);
  // Tries again to write the winners that wait; returns whether none is left.
  bool WriteWaiting();

  // Winners not yet in the record, in the order they won.
  const std::vector<WinnerRow>& Waiting() const { return waiting_; }
  // Why the last write failed (an errno), while winners wait.
  int WaitReason() const { return waitReason_; }

  // How many winners each prize has had this evening, by the prize's name (UTF-8): the
  // record's rows and those waiting, each void taking back the row of the winner it voids.
  // So a restart goes on where the plan was. Throws FileError when the record cannot be read.
  std::map<std::string, std::size_t> WinnersByPrize() const;

  // Marks as drawn every entry of `pool` that won earlier this evening: in the record, or
  // waiting to be written. `toUtf8` turns the pool's bytes into UTF-8. Returns how many it
  // marked. Throws FileError when the record cannot be read.
  template <typename ToUtf8>
  std::size_t MarkWinners(EntryPool& pool, ToUtf8&& toUtf8) const {
    std::vector<WinnerRow> winners = ReadWinners(record_);
    winners.insert(winners.end(), waiting_.begin(), waiting_.end());
    return MarkEarlierWinners(pool, winners, std::forward<ToUtf8>(toUtf8));
  }

 private:
  std::filesystem::path record_;
  std::vector<WinnerRow> waiting_;
  int waitReason_ = 0;
};

}  // namespace tovrani
