// The evening's check-in (现场签到): who of the list is in the hall. Guests check in on their
// phones through the page of platform/CheckInServer, which calls this from its own threads;
// the staff check a guest in or take it back by hand from the window. Every change goes into
// the check-in record (core/CheckInRecord.h) and onto the disk before it counts, so a phone
// is told "已签到" only once a power cut could no longer lose it, and a restart reads the
// record back. A draw can then take only the entrants checked in (CheckedIn()).
//
// The rules: one row of the list is one person, found by name (NameKey: as the list's repeats
// are found, ignoring ASCII case, and full-width forms too; several of one name are told
// apart by remark); a person checked in once stays so (a second check-in changes nothing);
// a phone checks in one person only, known by its cookie's hash (kept in the record, so a
// restart keeps it) and by its address on the hall's network (kept in memory only).
//
// Rows that arrive while the disk is busy with a flush go to the disk together with the next
// one (group commit): a flush takes milliseconds, and a hall of phones scanning at once
// would otherwise wait for each other's. Each flush only appends (CheckInAppender), so the
// thousandth check-in costs what the first did.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/CheckInRecord.h"
#include "core/EntryPool.h"

namespace tovrani {

// A row of the list as the check-in knows it, in UTF-8.
struct CheckInEntrant {
  std::string Name;
  std::string Remark;
  friend bool operator==(const CheckInEntrant&, const CheckInEntrant&) = default;
};

// The entrants of a pool, in its order, turned into UTF-8 by `toUtf8` (as core/Evening takes
// it), so that CheckIn's indices are the pool's.
template <typename ToUtf8>
std::vector<CheckInEntrant> CheckInEntrantsOf(const EntryPool& pool, ToUtf8&& toUtf8) {
  std::vector<CheckInEntrant> entrants;
  entrants.reserve(pool.Entries.size());
  for (const Entry& e : pool.Entries) entrants.push_back({toUtf8(e.Name), toUtf8(e.Remark)});
  return entrants;
}

// For each of `entrants` (a pool's, by CheckInEntrantsOf), the index of the same person in
// `book` (the entrants the check-in was opened with), or kNotInBook. The k-th of one name
// and remark is the k-th of them in the book, so a list read again, or one with rows added
// or moved since, still finds everyone checked in.
inline constexpr std::size_t kNotInBook = static_cast<std::size_t>(-1);
std::vector<std::size_t> MatchEntrants(const std::vector<CheckInEntrant>& book,
                                       const std::vector<CheckInEntrant>& entrants);
// Who of the pool is in the hall: its flags by MatchEntrants' indices and the book's
// CheckedIn().
std::vector<bool> PresentOf(const std::vector<std::size_t>& bookIndex,
                            const std::vector<bool>& checkedIn);

// Who of `entrants` the record `record` holds checked in, read as a book of them reads it
// (CheckIn::ReadRecord) but with no book kept open and nothing written: for a check that
// only looks. Throws FileError when the record cannot be read.
std::vector<bool> CheckedInOnRecord(std::vector<CheckInEntrant> entrants,
                                    const std::filesystem::path& record);

// A typed name without the blanks around it, the ideographic space of a Chinese keyboard
// among them.
std::string_view TrimTypedName(std::string_view typed);

// `text` (UTF-8) without the characters that change the direction of the text around them
// (U+202A..U+202E, U+2066..U+2069, the marks U+200E, U+200F and U+061C) and the line and
// paragraph separators: a name of the list holding them could reorder a page's words.
std::string WithoutDirectionControls(std::string_view text);

// What a name is found by: trimmed (TrimTypedName), without direction controls, the full-width
// forms of ASCII that a Chinese input method types (U+FF01..U+FF5E, the ideographic space)
// made ASCII, and ASCII letters folded, so that "Ｌｉ　Ｌｅｉ" finds "li lei" as a list of
// both would find the one a repeat of the other.
std::string NameKey(std::string_view name);

enum class CheckInOutcome {
  kCheckedIn,         // done now
  kAlreadyCheckedIn,  // was checked in before; nothing changed
  kPhoneUsed,         // this phone checked in someone else already; nothing changed
  kAddressUsed,       // a phone of this address checked in someone else; nothing changed
  kTakenBack,         // the staff took a check-in back
  kNotCheckedIn,      // a take-back of someone not checked in; nothing changed
  kNoSuchEntrant,     // no entrant of that index
  kRecordFailed,      // the record could not be written; nothing changed
};

enum class CheckInWay { kScan, kStaff };

struct CheckInStatus {
  bool CheckedIn = false;
  CheckInWay Way = CheckInWay::kScan;
  std::string Time;
};

class CheckIn {
 public:
  // Writes rows to the record: AppendCheckIns by default; throws RecordWriteError.
  using RecordWriter = std::function<void(const std::vector<CheckInRow>&)>;
  // The local time to the second, for a row's 时间.
  using TimeText = std::function<std::string()>;

  // `record` is "签到记录.csv" beside the winners record. Nothing is read yet: ReadRecord.
  CheckIn(std::vector<CheckInEntrant> entrants, std::filesystem::path record);

  // For tests, the benchmark and the fuzzer: another writer or clock.
  void SetRecordWriter(RecordWriter writer);
  void SetTimeText(TimeText timeText);

  // Reads the record back: the last row of each entrant of the list says whether they are
  // checked in; rows of people not on this list are left alone. A missing record is an
  // evening without check-ins. Throws FileError and then keeps what it knew.
  void ReadRecord();
  const std::filesystem::path& Record() const { return record_; }

  // The entrants whose name has the NameKey of `typed`, in list order. Several mean people of
  // one name, to be told apart by remark.
  std::vector<std::size_t> FindByName(std::string_view typed) const;

  std::size_t Size() const { return entrants_.size(); }
  const CheckInEntrant& Entrant(std::size_t index) const { return entrants_.at(index); }
  const std::vector<CheckInEntrant>& Entrants() const { return entrants_; }

  // The verbs. A phone's check-in: `phoneHash` is PhoneHash of its cookie, `address` its
  // address on the hall's network, or empty where the address says nothing of the phone (the
  // computer's own, where the staff try the page).
  CheckInOutcome ByPhone(std::size_t entrant, std::string_view phoneHash,
                         std::string_view address = {});
  // The staff's: a check-in by hand, and taking one back (by phone or by hand). Both write
  // the record first; kRecordFailed leaves everything as it was and LastWriteError says why.
  CheckInOutcome ByStaff(std::size_t entrant);
  CheckInOutcome TakeBack(std::size_t entrant);

  // Readings.
  CheckInStatus Status(std::size_t entrant) const;
  bool IsCheckedIn(std::size_t entrant) const;
  // One flag per entrant, in the pool's order: who a draw of the checked-in may take.
  std::vector<bool> CheckedIn() const;
  std::size_t CheckedInCount() const;
  // "N / M": checked in of all.
  std::string CountText() const;
  // The entrant a phone checked in, if any: by its cookie's hash, or from its address.
  std::optional<std::size_t> CheckedInByPhone(std::string_view phoneHash) const;
  std::optional<std::size_t> CheckedInFrom(std::string_view address) const;
  // The errno of the last write that failed (0 when the last one worked), for the window.
  int LastWriteError() const;

  // Goes up by one at every change (any thread); a window polls it with a timer and reads
  // again when it moved.
  std::uint64_t Changes() const { return changes_.load(); }
  // Called after each change, on the thread that made it (the server's, for a phone); it
  // must not call back into this object's verbs.
  void SetOnChange(std::function<void()> onChange);

 private:
  struct Pending;
  CheckInOutcome Commit(std::unique_lock<std::mutex>& lock, std::shared_ptr<Pending> pending);
  void WriteBatch(std::unique_lock<std::mutex>& lock);
  void Apply(const CheckInRow& row, std::size_t entrant, const std::string& address);
  bool OnTheWay(const std::string& key) const { return onTheWay_.contains(key); }
  void Changed();

  std::vector<CheckInEntrant> entrants_;
  std::unordered_map<std::string, std::vector<std::size_t>> byName_;
  std::filesystem::path record_;
  RecordWriter writer_;
  TimeText timeText_;

  mutable std::mutex mutex_;
  std::condition_variable settled_;
  std::vector<CheckInStatus> status_;
  std::vector<std::string> phoneOf_;                        // per entrant: the phone's hash
  std::unordered_map<std::string, std::size_t> byPhone_;    // phone hash -> entrant
  std::vector<std::string> addressOf_;                      // per entrant: the phone's address
  std::unordered_map<std::string, std::size_t> byAddress_;  // address -> entrant
  std::size_t checkedIn_ = 0;
  int lastWriteError_ = 0;
  // The group commit: rows waiting for the disk, whether one thread is writing, and what is
  // on its way there (so a second request for the same person, phone or address waits for
  // the first).
  std::vector<std::shared_ptr<Pending>> queue_;
  bool writing_ = false;
  std::vector<bool> busy_;
  // "p" + phone hash or "a" + address -> rows on the way
  std::unordered_map<std::string, std::size_t> onTheWay_;

  std::atomic<std::uint64_t> changes_{0};
  std::function<void()> onChange_;
};

}  // namespace tovrani
