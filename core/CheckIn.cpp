#include "core/CheckIn.h"

#include <cerrno>
#include <ctime>
#include <exception>
#include <utility>

#include "core/TextBlanks.h"
#include "core/WinnersRecord.h"

namespace tovrani {
namespace {

// The ideographic space that a Chinese input method types for a blank.
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

std::string KeyOf(std::string_view name, std::string_view remark) {
  std::string key(name);
  key += '\0';
  key.append(remark);
  return key;
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  const std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, size);
}

}  // namespace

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

std::vector<bool> CheckedInOnRecord(std::vector<CheckInEntrant> entrants,
                                    const std::filesystem::path& record) {
  // The book's own reading, so the count is the one the book would give.
  CheckIn book(std::move(entrants), record);
  book.ReadRecord();
  return book.CheckedIn();
}

struct CheckIn::Pending {
  CheckInRow Row;
  std::size_t Entrant = 0;
  bool Done = false;
  int Error = 0;
};

CheckIn::CheckIn(std::vector<CheckInEntrant> entrants, std::filesystem::path record)
    : entrants_(std::move(entrants)),
      record_(std::move(record)),
      writer_([this](const std::vector<CheckInRow>& rows) { AppendCheckIns(record_, rows); }),
      timeText_(LocalTimeText),
      status_(entrants_.size()),
      phoneOf_(entrants_.size()),
      busy_(entrants_.size(), false) {
  for (std::size_t i = 0; i < entrants_.size(); ++i)
    byName_[std::string(TrimBlanks(entrants_[i].Name))].push_back(i);
}

void CheckIn::SetRecordWriter(RecordWriter writer) {
  std::lock_guard lock(mutex_);
  writer_ = std::move(writer);
}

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
  for (std::size_t i = 0; i < entrants_.size(); ++i)
    byKey.emplace(KeyOf(entrants_[i].Name, entrants_[i].Remark), i);
  {
    std::lock_guard lock(mutex_);
    status_.assign(entrants_.size(), {});
    phoneOf_.assign(entrants_.size(), {});
    byPhone_.clear();
    checkedIn_ = 0;
    for (const CheckInRow& row : rows)
      if (const auto found = byKey.find(KeyOf(row.Name, row.Remark)); found != byKey.end())
        Apply(row, found->second);
  }
  Changed();
}

std::vector<std::size_t> CheckIn::FindByName(std::string_view typed) const {
  const std::string_view name = TrimTypedName(typed);
  if (name.empty()) return {};
  const auto found = byName_.find(std::string(name));
  return found == byName_.end() ? std::vector<std::size_t>{} : found->second;
}

CheckInOutcome CheckIn::ByPhone(std::size_t entrant, std::string_view phoneHash) {
  if (entrant >= entrants_.size()) return CheckInOutcome::kNoSuchEntrant;
  const std::string phone(phoneHash);
  std::unique_lock lock(mutex_);
  // A second request for the same person or from the same phone waits for the first to
  // settle, and is then judged by what it left.
  settled_.wait(lock, [&] { return !busy_[entrant] && !busyPhones_.contains(phone); });
  if (status_[entrant].CheckedIn) return CheckInOutcome::kAlreadyCheckedIn;
  if (!phone.empty() && byPhone_.contains(phone)) return CheckInOutcome::kPhoneUsed;
  auto pending = std::make_shared<Pending>();
  pending->Row = {timeText_(), entrants_[entrant].Name, entrants_[entrant].Remark, kByScan, phone};
  pending->Entrant = entrant;
  return Commit(lock, std::move(pending));
}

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

CheckInOutcome CheckIn::Commit(std::unique_lock<std::mutex>& lock,
                               std::shared_ptr<Pending> pending) {
  busy_[pending->Entrant] = true;
  if (!pending->Row.PhoneHash.empty()) ++busyPhones_[pending->Row.PhoneHash];
  queue_.push_back(pending);
  // Whoever finds the disk free writes everything queued by then, its own row among it.
  while (!pending->Done) {
    if (!writing_)
      WriteBatch(lock);
    else
      settled_.wait(lock);
  }
  const bool takeBack = pending->Row.Way == kTakenBackByStaff;
  lock.unlock();
  Changed();
  if (pending->Error != 0) return CheckInOutcome::kRecordFailed;
  return takeBack ? CheckInOutcome::kTakenBack : CheckInOutcome::kCheckedIn;
}

void CheckIn::WriteBatch(std::unique_lock<std::mutex>& lock) {
  writing_ = true;
  std::vector<std::shared_ptr<Pending>> batch;
  batch.swap(queue_);
  std::vector<CheckInRow> rows;
  rows.reserve(batch.size());
  for (const auto& p : batch) rows.push_back(p->Row);
  const RecordWriter writer = writer_;
  lock.unlock();
  int error = 0;
  try {
    writer(rows);
  } catch (const RecordWriteError& e) {
    error = e.Errno() != 0 ? e.Errno() : EIO;
  } catch (const std::exception&) {
    error = EIO;
  }
  lock.lock();
  for (const auto& p : batch) {
    if (error == 0) Apply(p->Row, p->Entrant);
    p->Error = error;
    p->Done = true;
    busy_[p->Entrant] = false;
    if (const std::string& phone = p->Row.PhoneHash; !phone.empty())
      if (auto it = busyPhones_.find(phone); it != busyPhones_.end() && --it->second == 0)
        busyPhones_.erase(it);
  }
  lastWriteError_ = error;
  writing_ = false;
  settled_.notify_all();
}

void CheckIn::Apply(const CheckInRow& row, std::size_t entrant) {
  CheckInStatus& status = status_[entrant];
  if (row.Way == kTakenBackByStaff) {
    if (!status.CheckedIn) return;
    status = {};
    if (!phoneOf_[entrant].empty()) byPhone_.erase(phoneOf_[entrant]);
    phoneOf_[entrant].clear();
    --checkedIn_;
    return;
  }
  if (status.CheckedIn) return;  // the first check-in stands
  status = {true, row.Way == kByStaff ? CheckInWay::kStaff : CheckInWay::kScan, row.Time};
  if (row.Way != kByStaff && !row.PhoneHash.empty()) {
    phoneOf_[entrant] = row.PhoneHash;
    byPhone_[row.PhoneHash] = entrant;
  }
  ++checkedIn_;
}

void CheckIn::Changed() {
  ++changes_;
  std::function<void()> onChange;
  {
    std::lock_guard lock(mutex_);
    onChange = onChange_;
  }
  if (onChange) onChange();
}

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

int CheckIn::LastWriteError() const {
  std::lock_guard lock(mutex_);
  return lastWriteError_;
}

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

std::vector<bool> PresentOf(const std::vector<std::size_t>& bookIndex,
                            const std::vector<bool>& checkedIn) {
  std::vector<bool> present(bookIndex.size(), false);
  for (std::size_t i = 0; i < bookIndex.size(); ++i)
    present[i] = bookIndex[i] < checkedIn.size() && checkedIn[bookIndex[i]];
  return present;
}

}  // namespace tovrani
