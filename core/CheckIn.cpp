/*
 * Keeps track of which entrants have checked in, in memory and in a record on disk, while several
 * threads may ask for changes at once. A request waits until no write for the same entrant (for a
 * scan also phone or address) is under way, is judged by the current state, and hands its row to
 * Commit. One waiting thread at a time writes the whole queue in WriteBatch, and Apply changes the
 * state only once that write has succeeded. ReadRecord rebuilds the state by running the record's
 * rows through the same Apply. One mutex guards the state and is released during writes and before
 * the change callback.
 */
#include "core/CheckIn.h"

#include <cerrno>
#include <ctime>
#include <exception>
#include <utility>

#include "core/AsciiFold.h"
#include "core/TextBlanks.h"
#include "core/WinnersRecord.h"

namespace tovrani {
namespace {

// The ideographic space that a Chinese input method types for a blank.
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// The zero byte keeps the border between the parts, so "ab" with "c" and "a" with "bc" give
// different keys.
std::string KeyOf(std::string_view name, std::string_view remark) {
  std::string key(name);
  key += '\0';
  key.append(remark);
  return key;
}

// The default time source for rows. The text is 19 characters long, so it fits the buffer and
// strftime does not return 0.
std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  // The two platforms take these arguments in opposite order; both fill the caller's own tm, so
  // threads share no static buffer.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  const std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, size);
}

}  // namespace

// Trims both kinds of blank in turns, because removing one can expose the other: a space, an
// ideographic space and another space before a name take two passes. Each pass that continues
// shortens the text by three bytes, so the loop ends.
std::string_view TrimTypedName(std::string_view s) {
  for (;;) {
    const std::string_view trimmed = TrimBlanks(s);
    if (trimmed.starts_with(kIdeographicSpace))
      s = trimmed.substr(kIdeographicSpace.size());
    else if (trimmed.ends_with(kIdeographicSpace))
      s = trimmed.substr(0, trimmed.size() - kIdeographicSpace.size());
    else
      return trimmed;
  }
}

// Drops invisible marks that would make two names that look alike compare as different. It matches
// UTF-8 byte sequences; a sequence cut off at the end of the text is kept as it is.
std::string WithoutDirectionControls(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0xD8 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x9C) {
      ++i;  // U+061C
      continue;
    }
    if (c == 0xE2 && i + 2 < text.size()) {
      const auto b = static_cast<unsigned char>(text[i + 1]);
      const auto d = static_cast<unsigned char>(text[i + 2]);
      // U+200E, U+200F, U+2028..U+202E; U+2066..U+2069.
      if ((b == 0x80 && (d == 0x8E || d == 0x8F || (d >= 0xA8 && d <= 0xAE))) ||
          (b == 0x81 && d >= 0xA6 && d <= 0xA9)) {
        i += 2;
        continue;
      }
    }
    kept += text[i];
  }
  return kept;
}

// Reduces a name to the form used for lookup, in UTF-8: no direction marks, full-width forms
// turned to ASCII, capitals folded. It is only for comparing, since the original spelling is lost.
std::string NameKey(std::string_view name) {
  const std::string plain = WithoutDirectionControls(name);
  std::string key;
  key.reserve(plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const auto c = static_cast<unsigned char>(plain[i]);
    if (i + 2 < plain.size()) {
      const auto b = static_cast<unsigned char>(plain[i + 1]);
      const auto d = static_cast<unsigned char>(plain[i + 2]);
      // U+FF01..U+FF5E are U+0021..U+007E at full width; U+3000 is the space.
      if (c == 0xEF &&
          ((b == 0xBC && d >= 0x81 && d <= 0xBF) || (b == 0xBD && d >= 0x80 && d <= 0x9E))) {
        // Full-width capital A is EF BC A1: 0x21 + (0xA1 - 0x81) = 0x41, which is 'A' and folds to
        // 'a'. The BD range continues at 0x60, so EF BD 81 gives 0x61, also 'a'.
        key += FoldAscii(static_cast<char>((b == 0xBC ? 0x21 + (d - 0x81) : 0x60 + (d - 0x80))));
        i += 2;
        continue;
      }
      if (c == 0xE3 && b == 0x80 && d == 0x80) {
        key += ' ';
        i += 2;
        continue;
      }
    }
    key += FoldAscii(plain[i]);
  }
  // Trimming comes last so that ideographic spaces at the ends, by now plain spaces, go too.
  return std::string(TrimBlanks(key));
}

std::vector<bool> CheckedInOnRecord(std::vector<CheckInEntrant> entrants,
                                    const std::filesystem::path& record) {
  // The book's own reading, so the count is the one the book would give.
  CheckIn book(std::move(entrants), record);
  book.ReadRecord();
  return book.CheckedIn();
}

// One change on its way to the record. The thread waiting in Commit and the batch being written
// share it; Done and Error are set under the mutex and tell that thread how its write ended.
struct CheckIn::Pending {
  CheckInRow Row;
  std::string Address;  // the phone's, kept in memory only
  std::size_t Entrant = 0;
  bool Done = false;
  int Error = 0;
};

// The default writer holds its appender by shared pointer, so the copies of writer_ that
// WriteBatch makes all use the same appender.
CheckIn::CheckIn(std::vector<CheckInEntrant> entrants, std::filesystem::path record)
    : entrants_(std::move(entrants)),
      record_(std::move(record)),
      writer_([appender = std::make_shared<CheckInAppender>(record_)](
                  const std::vector<CheckInRow>& rows) { appender->Append(rows); }),
      timeText_(LocalTimeText),
      status_(entrants_.size()),
      phoneOf_(entrants_.size()),
      addressOf_(entrants_.size()),
      busy_(entrants_.size(), false) {
  // Namesakes share one key and are listed in index order. No method here changes this map later,
  // which is why FindByName reads it without the lock.
  for (std::size_t i = 0; i < entrants_.size(); ++i)
    byName_[NameKey(entrants_[i].Name)].push_back(i);
}

void CheckIn::SetRecordWriter(RecordWriter writer) {
  std::lock_guard lock(mutex_);
  writer_ = std::move(writer);
}

// ByPhone, ByStaff and TakeBack call this function with the mutex held, so it must not call back
// into a method that locks it.
void CheckIn::SetTimeText(TimeText timeText) {
  std::lock_guard lock(mutex_);
  timeText_ = std::move(timeText);
}

void CheckIn::SetOnChange(std::function<void()> onChange) {
  std::lock_guard lock(mutex_);
  onChange_ = std::move(onChange);
}

void CheckIn::ReadRecord() {
  const std::vector<CheckInRow> rows = ReadCheckIns(record_);
  std::unordered_map<std::string, std::size_t> byKey;
  // emplace keeps the first entry, so of entrants with equal name and remark only the first gets
  // the record's rows.
  for (std::size_t i = 0; i < entrants_.size(); ++i)
    byKey.emplace(KeyOf(entrants_[i].Name, entrants_[i].Remark), i);
  {
    std::lock_guard lock(mutex_);
    status_.assign(entrants_.size(), {});
    phoneOf_.assign(entrants_.size(), {});
    byPhone_.clear();
    addressOf_.assign(entrants_.size(), {});
    byAddress_.clear();
    checkedIn_ = 0;
    // Order matters: a check-in, a take-back and another check-in leave the person present with
    // the last row's time. Rows that match no entrant are passed over. The address is empty
    // because it is not in the record, so a reread forgets addresses.
    for (const CheckInRow& row : rows)
      if (const auto found = byKey.find(KeyOf(row.Name, row.Remark)); found != byKey.end())
        Apply(row, found->second, {});
  }
  Changed();
}

// Returns every entrant whose name has the same key, for the caller to choose from. Input that
// reduces to nothing, such as only blanks, finds nobody.
std::vector<std::size_t> CheckIn::FindByName(std::string_view typed) const {
  const std::string name = NameKey(typed);
  if (name.empty()) return {};
  const auto found = byName_.find(name);
  return found == byName_.end() ? std::vector<std::size_t>{} : found->second;
}

CheckInOutcome CheckIn::ByPhone(std::size_t entrant, std::string_view phoneHash,
                                std::string_view address) {
  if (entrant >= entrants_.size()) return CheckInOutcome::kNoSuchEntrant;
  const std::string phone(phoneHash), from(address);
  std::unique_lock lock(mutex_);
  // A second request for the same person, from the same phone or the same address waits for
  // the first to settle, and is then judged by what it left.
  settled_.wait(lock, [&] {
    return !busy_[entrant] && (phone.empty() || !OnTheWay("p" + phone)) &&
           (from.empty() || !OnTheWay("a" + from));
  });
  // The entrant is checked before the phone, so a person who scans twice with one phone hears that
  // they are already checked in, not that the phone is used. An empty hash or address skips its
  // own check.
  if (status_[entrant].CheckedIn) return CheckInOutcome::kAlreadyCheckedIn;
  if (!phone.empty() && byPhone_.contains(phone)) return CheckInOutcome::kPhoneUsed;
  if (!from.empty() && byAddress_.contains(from)) return CheckInOutcome::kAddressUsed;
  auto pending = std::make_shared<Pending>();
  pending->Row = {timeText_(), entrants_[entrant].Name, entrants_[entrant].Remark, kByScan, phone};
  pending->Address = from;
  pending->Entrant = entrant;
  return Commit(lock, std::move(pending));
}

// Staff may check in any number of people, so no phone or address is tested or bound here.
CheckInOutcome CheckIn::ByStaff(std::size_t entrant) {
  if (entrant >= entrants_.size()) return CheckInOutcome::kNoSuchEntrant;
  std::unique_lock lock(mutex_);
  settled_.wait(lock, [&] { return !busy_[entrant]; });
  if (status_[entrant].CheckedIn) return CheckInOutcome::kAlreadyCheckedIn;
  auto pending = std::make_shared<Pending>();
  pending->Row = {timeText_(), entrants_[entrant].Name, entrants_[entrant].Remark, kByStaff, {}};
  pending->Entrant = entrant;
  return Commit(lock, std::move(pending));
}

// Nothing is deleted from the record: a further row cancels the check-in, and Apply does the same
// when the rows are read again.
CheckInOutcome CheckIn::TakeBack(std::size_t entrant) {
  if (entrant >= entrants_.size()) return CheckInOutcome::kNoSuchEntrant;
  std::unique_lock lock(mutex_);
  settled_.wait(lock, [&] { return !busy_[entrant]; });
  if (!status_[entrant].CheckedIn) return CheckInOutcome::kNotCheckedIn;
  auto pending = std::make_shared<Pending>();
  pending->Row = {
      timeText_(), entrants_[entrant].Name, entrants_[entrant].Remark, kTakenBackByStaff, {}};
  pending->Entrant = entrant;
  return Commit(lock, std::move(pending));
}

// Must be entered with the lock held since the caller's checks, and returns with it released. Rows
// that arrive during a write share the next one: if three requests queue meanwhile, one of their
// threads writes all three rows in a single call.
CheckInOutcome CheckIn::Commit(std::unique_lock<std::mutex>& lock,
                               std::shared_ptr<Pending> pending) {
  busy_[pending->Entrant] = true;
  // The prefixes keep a phone hash and an address with the same text apart in the one map.
  if (!pending->Row.PhoneHash.empty()) ++onTheWay_["p" + pending->Row.PhoneHash];
  if (!pending->Address.empty()) ++onTheWay_["a" + pending->Address];
  queue_.push_back(pending);
  // Whoever finds the disk free writes everything queued by then, its own row among it.
  while (!pending->Done) {
    if (!writing_)
      WriteBatch(lock);
    else
      settled_.wait(lock);
  }
  const bool takeBack = pending->Row.Way == kTakenBackByStaff;
  // Changed locks the same mutex, which is not recursive, so holding it here would deadlock.
  lock.unlock();
  Changed();
  if (pending->Error != 0) return CheckInOutcome::kRecordFailed;
  return takeBack ? CheckInOutcome::kTakenBack : CheckInOutcome::kCheckedIn;
}

// Enters and leaves with the lock held but writes without it, so status queries need not wait for
// the disk. writing_ keeps other threads from starting a second batch meanwhile. The batch
// succeeds or fails as a whole: one error is reported to each of its requests.
void CheckIn::WriteBatch(std::unique_lock<std::mutex>& lock) {
  writing_ = true;
  std::vector<std::shared_ptr<Pending>> batch;
  batch.swap(queue_);
  std::vector<CheckInRow> rows;
  rows.reserve(batch.size());
  for (const auto& p : batch) rows.push_back(p->Row);
  // Copied under the lock, since SetRecordWriter may replace writer_ during the write.
  const RecordWriter writer = writer_;
  lock.unlock();
  int error = 0;
  try {
    writer(rows);
  } catch (const RecordWriteError& e) {
    // Zero stands for success below, so a failure without an error number is given EIO.
    error = e.Errno() != 0 ? e.Errno() : EIO;
  } catch (const std::exception&) {
    error = EIO;
  }
  lock.lock();
  const auto arrived = [this](const std::string& key) {
    if (auto it = onTheWay_.find(key); it != onTheWay_.end() && --it->second == 0)
      onTheWay_.erase(it);
  };
  for (const auto& p : batch) {
    // Memory follows the record: after a failed write the status stays as it was, and the person
    // can try again.
    if (error == 0) Apply(p->Row, p->Entrant, p->Address);
    p->Error = error;
    p->Done = true;
    busy_[p->Entrant] = false;
    if (!p->Row.PhoneHash.empty()) arrived("p" + p->Row.PhoneHash);
    if (!p->Address.empty()) arrived("a" + p->Address);
  }
  lastWriteError_ = error;
  writing_ = false;
  // Wakes all, because the waiters want different things: their own result, their turn to write,
  // or a free entrant, phone or address.
  settled_.notify_all();
}

// Needs the mutex held. It keeps checkedIn_ equal to the number of entrants present, which is why
// rows that change nothing return early: a repeated take-back must not lower the count.
void CheckIn::Apply(const CheckInRow& row, std::size_t entrant, const std::string& address) {
  CheckInStatus& status = status_[entrant];
  if (row.Way == kTakenBackByStaff) {
    if (!status.CheckedIn) return;
    status = {};
    // A mistake taken back frees the phone and its address too.
    if (!phoneOf_[entrant].empty()) byPhone_.erase(phoneOf_[entrant]);
    phoneOf_[entrant].clear();
    if (!addressOf_[entrant].empty()) byAddress_.erase(addressOf_[entrant]);
    addressOf_[entrant].clear();
    --checkedIn_;
    return;
  }
  if (status.CheckedIn) return;  // the first check-in stands
  status = {true, row.Way == kByStaff ? CheckInWay::kStaff : CheckInWay::kScan, row.Time};
  if (row.Way != kByStaff && !row.PhoneHash.empty()) {
    phoneOf_[entrant] = row.PhoneHash;
    byPhone_[row.PhoneHash] = entrant;
  }
  if (row.Way != kByStaff && !address.empty()) {
    addressOf_[entrant] = address;
    byAddress_[address] = entrant;
  }
  ++checkedIn_;
}

// Call without the mutex. The callback is copied and then run unlocked, so it may query the
// status; it runs on the thread that made the change, and also after a failed write.
void CheckIn::Changed() {
  ++changes_;
  std::function<void()> onChange;
  {
    std::lock_guard lock(mutex_);
    onChange = onChange_;
  }
  if (onChange) onChange();
}

// An index out of range reads as not checked in.
CheckInStatus CheckIn::Status(std::size_t entrant) const {
  std::lock_guard lock(mutex_);
  return entrant < status_.size() ? status_[entrant] : CheckInStatus{};
}

bool CheckIn::IsCheckedIn(std::size_t entrant) const { return Status(entrant).CheckedIn; }

std::vector<bool> CheckIn::CheckedIn() const {
  std::lock_guard lock(mutex_);
  std::vector<bool> flags(status_.size());
  for (std::size_t i = 0; i < status_.size(); ++i) flags[i] = status_[i].CheckedIn;
  return flags;
}

std::size_t CheckIn::CheckedInCount() const {
  std::lock_guard lock(mutex_);
  return checkedIn_;
}

std::string CheckIn::CountText() const {
  return std::to_string(CheckedInCount()) + " / " + std::to_string(entrants_.size());
}

std::optional<std::size_t> CheckIn::CheckedInByPhone(std::string_view phoneHash) const {
  std::lock_guard lock(mutex_);
  const auto found = byPhone_.find(std::string(phoneHash));
  if (found == byPhone_.end()) return std::nullopt;
  return found->second;
}

// Knows only addresses from scans made since the last ReadRecord; a check-in read from the record
// has none.
std::optional<std::size_t> CheckIn::CheckedInFrom(std::string_view address) const {
  if (address.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto found = byAddress_.find(std::string(address));
  if (found == byAddress_.end()) return std::nullopt;
  return found->second;
}

// Tells of the latest batch only: a later successful write sets it back to 0.
int CheckIn::LastWriteError() const {
  std::lock_guard lock(mutex_);
  return lastWriteError_;
}

// Pairs duplicates one to one, in order. With a book of A, B, A and entrants A, A, A the result is
// 0, 2, kNotInBook, because the third A finds no entry left.
std::vector<std::size_t> MatchEntrants(const std::vector<CheckInEntrant>& book,
                                       const std::vector<CheckInEntrant>& entrants) {
  // Name and remark joined by a byte no text holds.
  auto key = [](const CheckInEntrant& e) { return e.Name + '\0' + e.Remark; };
  std::unordered_map<std::string, std::vector<std::size_t>> inBook;
  for (std::size_t i = 0; i < book.size(); ++i) inBook[key(book[i])].push_back(i);
  std::unordered_map<std::string, std::size_t> taken;
  std::vector<std::size_t> index(entrants.size(), kNotInBook);
  for (std::size_t i = 0; i < entrants.size(); ++i) {
    const std::string k = key(entrants[i]);
    const auto found = inBook.find(k);
    if (found == inBook.end()) continue;
    std::size_t& next = taken[k];
    if (next < found->second.size()) index[i] = found->second[next++];
  }
  return index;
}

// Carries the book's flags over to another list's order. Indexes {1, 0, 9} with flags {true,
// false} give {false, true, false}: an index past the end counts as absent.
std::vector<bool> PresentOf(const std::vector<std::size_t>& bookIndex,
                            const std::vector<bool>& checkedIn) {
  std::vector<bool> present(bookIndex.size(), false);
  for (std::size_t i = 0; i < bookIndex.size(); ++i)
    present[i] = bookIndex[i] < checkedIn.size() && checkedIn[bookIndex[i]];
  return present;
}

}  // namespace tovrani
