// The evening's state, apart from any window: the winners record it writes to, the winners
// that wait in memory because the record could not be written, where the plan of prizes
// stands, the last draw on the stage, and which entrants of a new pool are out because they
// won earlier this evening. The stage tells it of each stop and void and draws from it; the
// settings window asks it what to show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/EntryPool.h"
#include "core/LastDraw.h"
#include "core/Notary.h"
#include "core/PrizePlan.h"
#include "core/PrizeRun.h"
#include "core/WinnersRecord.h"

namespace tovrani {

// The rows of those who still hold their prize: a void takes back the winner's row before
// it (of the same name, remark and prize), so a voided absentee is not among them.
std::vector<WinnerRow> StandingWinners(const std::vector<WinnerRow>& rows);

// Who two rules both let in, each a flag per entrant, empty meaning everyone.
std::vector<bool> LetInByBoth(const std::vector<bool>& one, const std::vector<bool>& other);

class Evening {
 public:
  // The winners record, "中奖记录.csv" in the settings folder, which the settings window
  // finds as it starts. Nothing is read yet: see ReadRecord.
  const std::filesystem::path& Record() const { return record_; }
  void SetRecord(std::filesystem::path record);
  // Reads the record again (a restart, a new evening, a hand edit); a missing record is a
  // new evening. Throws FileError when it cannot be read, and keeps what it knew.
  void ReadRecord();

  // A stop: the winner goes into the record at once, after any that wait. A record that
  // cannot be written never stops the show: the winner waits, and is tried again with the
  // next one. Returns whether every winner is now in the record.
  bool AddWinner(WinnerRow winner);
  // A stop on a batch: all its winners go in with one write and one flush, after any that
  // wait; when the record cannot be written they all wait.
  bool AddWinners(std::vector<WinnerRow> winners);
  // Tries again to write the winners that wait; returns whether none is left.
  bool WriteWaiting();

  // Every row of the evening: the record as last read, the rows written since and those
  // waiting, voids included.
  std::vector<WinnerRow> Rows() const;

  // Winners not yet in the record, in the order they won.
  const std::vector<WinnerRow>& Waiting() const { return waiting_; }
  // How many people wait: a void and its winner's row are one person.
  std::size_t WaitingPeople() const;
  // Why the last write failed (an errno), while winners wait.
  int WaitReason() const { return waitReason_; }

  // How many winners each prize has had this evening, by the prize's name (UTF-8): the
  // record's rows as last read, those written since and those waiting, each void taking
  // back the row of the winner it voids. So a restart goes on where the plan was.
  std::map<std::string, std::size_t> WinnersByPrize() const;

  // The draw on the stage: the list file as people see its path (UTF-8) and how the pool's
  // bytes become UTF-8, for the rows of its winners.
  void SetDrawList(std::string listFile, std::function<std::string(std::string_view)> toUtf8);
  // The record's row for an entrant of the draw on the stage, won (or voided, with `note`)
  // under `prize` at `time`.
  WinnerRow RowOf(const Entry& entry, const std::string& prize, const std::string& time,
                  const std::string& note = {}) const;

  // The entry of `pool` (the draw on the stage) that a winner's row names, for a void from
  // the roll of honour: one in the last draw's cells first (two of one name are told apart
  // there); in a sealed evening only the seal's own winner of that prize; else a winner
  // marked drawn before anyone of that name. -1 when the pool holds none.
  std::int32_t EntryOf(const EntryPool& pool, const WinnerRow& winner) const;

  // Where the plan of prizes stands (none: one name a press for a typed prize).
  PrizeRun& Run() { return run_; }
  const PrizeRun& Run() const { return run_; }
  // The evening's seal, for a draw the hall can check (公开验证): the program's own, set as
  // it starts; none where a checkable draw is not offered (tests of other things). Whether
  // this evening is sealed is the notary's to say.
  void SetNotary(Notary* notary) { notary_ = notary; }
  Notary* TheNotary() const { return notary_; }
  // A sealed evening draws by its seal: the stage asks here.
  bool Sealed() const { return notary_ && notary_->Sealed(); }

  // 仅已签到者参与抽奖: who of the pool on the stage is in the hall, asked afresh at each
  // draw, so a guest checked in during the evening joins from the next one. None (or an
  // empty answer): everyone takes part.
  void SetPresence(std::function<std::vector<bool>()> presence) { presence_ = std::move(presence); }
  bool UsesPresence() const { return static_cast<bool>(presence_); }
  std::vector<bool> Presence() const { return presence_ ? presence_() : std::vector<bool>(); }

  // What the stage shows after a stop.
  LastDraw& Last() { return last_; }
  const LastDraw& Last() const { return last_; }

  // Who may win `prize` from `pool`: those its eligibility lets in, and, with a plan, none
  // who has a row of that prize this evening already (a winner, or a voided absentee), so
  // nobody wins the same prize twice whether earlier winners take part or not. Empty:
  // everyone. `toUtf8` turns the pool's bytes into UTF-8.
  std::vector<bool> EligibleFor(const EntryPool& pool, const Prize& prize,
                                const std::function<std::string(std::string_view)>& toUtf8) const;

  // Marks as drawn every entry of `pool` that won earlier this evening: in the record as
  // last read (ReadRecord, once for each 开始抽奖), or waiting to be written. `toUtf8` turns
  // the pool's bytes into UTF-8. Returns how many it marked.
  template <typename ToUtf8>
  std::size_t MarkWinners(EntryPool& pool, ToUtf8&& toUtf8) {
    std::vector<WinnerRow> winners = written_;
    winners.insert(winners.end(), waiting_.begin(), waiting_.end());
    return MarkEarlierWinners(pool, winners, std::forward<ToUtf8>(toUtf8));
  }

 private:
  std::filesystem::path record_;
  std::vector<WinnerRow> written_;  // the record as last read, and the rows written since
  std::vector<WinnerRow> waiting_;
  int waitReason_ = 0;
  std::string drawList_;
  std::function<std::string(std::string_view)> toUtf8_;
  PrizeRun run_;
  LastDraw last_;
  Notary* notary_ = nullptr;
  std::function<std::vector<bool>()> presence_;
};

}  // namespace tovrani
