// The record of an evening's winners, "中奖记录.csv" beside the settings file: one row per
// winner, appended and flushed to the disk at the moment of the stop, so a power cut a
// second later loses nobody. UTF-8 with a byte-order mark (so a spreadsheet shows the
// Chinese right), comma-separated with RFC 4180 quoting, one header row. Earlier winners
// read back from it can be kept out of the next round.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/EntryPool.h"

namespace tovrani {

// A char8_t name, so that the path made from it is the same on Windows.
inline constexpr char8_t kWinnersRecordName[] = u8"中奖记录.csv";

// One winner, as the stage showed them (UTF-8).
struct WinnerRow {
  std::string Time;  // local date and time to the second
  std::string Prize;
  std::string Name;
  std::string Remark;
  std::string ListFile;
  // 说明: empty for a winner; for a winner voided on the stage, why (kAbsentNote).
  std::string Note{};
  friend bool operator==(const WinnerRow&, const WinnerRow&) = default;
};

// The 说明 of a winner who was not in the room and whose prize was drawn again. A voided
// winner stays out of later draws as a winner does, but does not count for the prize.
inline constexpr char kAbsentNote[] = "作废：未到场";
// Whether the row is a void (its 说明 says 作废), not a winner of its prize.
bool IsVoid(const WinnerRow& row);

// What was being done to the record when it failed.
enum class RecordStep {
  kWrite,    // a winner's row was being added
  kArchive,  // the record was being renamed for a new evening
};

// A record that could not be written or renamed: the file, the errno and the step. The
// words for a person are made in platform/FileMessages.
class RecordWriteError : public std::runtime_error {
 public:
  RecordWriteError(std::filesystem::path path, int error, RecordStep step = RecordStep::kWrite);
  const std::filesystem::path& Path() const { return path_; }
  int Errno() const { return errno_; }
  RecordStep Step() const { return step_; }

 private:
  std::filesystem::path path_;
  int errno_;
  RecordStep step_;
};

// One field as it goes into the file: quoted when it holds a comma, a quote or a line
// break, and with a leading ' when it starts with = + - @ TAB or CR, so that a
// spreadsheet never runs it as a formula.
std::string CsvField(std::string_view field);
// A whole row with its CR LF: six fields for a record with the 说明 column, five for a
// record begun without it (a void's row has its 说明 either way).
std::string CsvRow(const WinnerRow& row, bool noteColumn = true);
// The header row of a new record: 时间,奖项,名字,备注,名单文件,说明. A record begun by an
// earlier version has the first five only, and keeps them.
std::string CsvHeader();

// Appends the rows and flushes them to the disk with one write and one flush, so a batch of
// winners is in the record whole or not at all; see BytesToAppend for what goes before
// them. A write that fails leaves the file as it was, without half a row. Throws
// RecordWriteError.
void AppendWinners(const std::filesystem::path& record, const std::vector<WinnerRow>& rows);
void AppendWinner(const std::filesystem::path& record, const WinnerRow& row);

// The bytes that AppendWinners adds to a record that holds `record`: a missing or empty file
// (or one with only the byte-order mark) is started with the mark and the header; a last line
// that a person or a cut write left without its line end gets one, and an open quoted field
// its closing quote, so that the new row never joins the text before it. Then the rows, with
// as many columns as the record's header has.
std::string BytesToAppend(std::string_view record, const std::vector<WinnerRow>& rows);
std::string BytesToAppend(std::string_view record, const WinnerRow& row);

// What goes before new rows in a record that holds `record`, by the rules above, with
// `header` for a record that has no row yet; `firstRowFields` gets the number of fields of
// the record's first row (0 when it has none).
std::string RecordLeadIn(std::string_view record, std::string_view header,
                         std::size_t* firstRowFields = nullptr);

// The durable append under AppendWinners, for every record the evening keeps (the check-in
// record too): the file is opened or made, its bytes read, and what `bytesFor` makes of them
// goes at its end with one write and one flush; a write that fails is cut away again.
// Throws RecordWriteError.
void AppendToRecord(const std::filesystem::path& record,
                    const std::function<std::string(std::string_view existing)>& bytesFor);
// The same for a writer that keeps appending (the check-in's book): the record is read only
// when its length is not `unchangedSize`, the length the writer's last append left (a
// spreadsheet saved it meanwhile, or this is the first); otherwise `bytesFor` gets nothing
// and its bytes go straight at the end. Returns the record's length after the write.
std::uint64_t AppendToRecord(
    const std::filesystem::path& record, std::optional<std::uint64_t> unchangedSize,
    const std::function<std::string(std::optional<std::string_view> existing)>& bytesFor);

// The rows of a record, the formula guard taken off again; rows of five fields and of six
// read alike. The first row is the header only when it looks like one (its first field is
// no time), so a record whose header a person deleted loses no winner. A row in GBK (the
// record saved again by Excel or WPS on Chinese Windows) is turned into UTF-8 through the
// decoder below. A missing file has none; a file that cannot be read throws FileError.
std::vector<WinnerRow> ReadWinners(const std::filesystem::path& record);
// The same for a record's bytes.
std::vector<WinnerRow> ParseWinners(std::string_view bytes);
// The fields of a record's rows as ParseWinners reads them (header, GBK and formula guard
// dealt with), for the records that share its format.
std::vector<std::vector<std::string>> RecordRows(std::string_view bytes);

// The core has no GBK table of its own: platform/TextCodec puts Qt's decoder here as the
// program starts. Without one, a GBK row keeps its bytes.
using GbkToUtf8Function = std::string (*)(std::string_view gbk);
void SetRecordGbkDecoder(GbkToUtf8Function decode);

// Renames the record to `archiveName` in the same folder (a name already taken gets
// "-2", "-3" … before ".csv"); returns the new path. A file that takes the name in the
// meantime is never replaced: the next name is tried. Throws RecordWriteError.
std::filesystem::path ArchiveRecord(const std::filesystem::path& record,
                                    const std::string& archiveName);

// Marks as drawn every entry whose name and remark, turned into UTF-8 by `toUtf8`, equal a
// winner's, ASCII letters compared without case as repeats are. Returns how many it marked.
template <typename ToUtf8>
std::size_t MarkEarlierWinners(EntryPool& pool, const std::vector<WinnerRow>& winners,
                               ToUtf8&& toUtf8);

// The key under which an entry and a winner are compared: name and remark, folded.
std::string WinnerKey(std::string_view nameUtf8, std::string_view remarkUtf8);

}  // namespace tovrani

#include <unordered_set>

namespace tovrani {

template <typename ToUtf8>
std::size_t MarkEarlierWinners(EntryPool& pool, const std::vector<WinnerRow>& winners,
                               ToUtf8&& toUtf8) {
  if (winners.empty()) return 0;
  std::unordered_set<std::string> keys;
  for (const WinnerRow& w : winners) keys.insert(WinnerKey(w.Name, w.Remark));
  std::size_t marked = 0;
  for (std::size_t i = 0; i < pool.Entries.size() && i < pool.Drawn.size(); ++i) {
    if (pool.Drawn[i]) continue;
    const Entry& e = pool.Entries[i];
    if (keys.count(WinnerKey(toUtf8(e.Name), toUtf8(e.Remark)))) {
      pool.Drawn[i] = true;
      ++marked;
    }
  }
  return marked;
}

}  // namespace tovrani
