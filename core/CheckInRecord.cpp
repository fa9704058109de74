#include "core/CheckInRecord.h"

#include <algorithm>
#include <utility>

#include "core/FileReader.h"
#include "core/WinnersRecord.h"

namespace tovrani {
namespace {

// A check-in record holds a row or two per guest; anything far larger is not ours.
constexpr std::uint64_t kMostCheckInRecordBytes = std::uint64_t{64} << 20;

constexpr std::string_view kWinnersRecordStem = "中奖记录";
constexpr std::string_view kCheckInRecordStem = "签到记录";

}  // namespace

std::string CheckInHeader() { return "时间,名字,备注,方式,手机标识\r\n"; }

std::string CheckInCsvRow(const CheckInRow& row) {
  std::string line = CsvField(row.Time);
  for (const std::string* field : {&row.Name, &row.Remark, &row.Way, &row.PhoneHash})
    line.append(",").append(CsvField(*field));
  return line + "\r\n";
}

std::string CheckInBytesToAppend(std::string_view record, const std::vector<CheckInRow>& rows) {
  std::string bytes = RecordLeadIn(record, CheckInHeader());
  for (const CheckInRow& row : rows) bytes += CheckInCsvRow(row);
  return bytes;
}

void AppendCheckIns(const std::filesystem::path& record, const std::vector<CheckInRow>& rows) {
  AppendToRecord(record,
                 [&](std::string_view existing) { return CheckInBytesToAppend(existing, rows); });
}

CheckInAppender::CheckInAppender(std::filesystem::path record) : record_(std::move(record)) {}

void CheckInAppender::Append(const std::vector<CheckInRow>& rows) {
  // Until this append has gone through, the record's length is unknown again.
  const std::optional<std::uint64_t> left = std::exchange(leftSize_, std::nullopt);
  leftSize_ = AppendToRecord(record_, left, [&](std::optional<std::string_view> existing) {
    if (existing) {
      // Someone else wrote the record since (or this is the first append): the rows go after
      // what it holds, as its reader will find them.
      ++reads_;
      return CheckInBytesToAppend(*existing, rows);
    }
    std::string bytes;
    for (const CheckInRow& row : rows) bytes += CheckInCsvRow(row);
    return bytes;
  });
}

std::vector<CheckInRow> ParseCheckIns(std::string_view bytes) {
  std::vector<CheckInRow> rows;
  for (std::vector<std::string>& f : RecordRows(bytes)) {
    f.resize(std::max<std::size_t>(f.size(), 5));
    rows.push_back({f[0], f[1], f[2], f[3], f[4]});
  }
  return rows;
}

std::vector<CheckInRow> ReadCheckIns(const std::filesystem::path& record) {
  try {
    return ParseCheckIns(ReadWholeFile(record, kMostCheckInRecordBytes));
  } catch (const FileError& error) {
    if (error.Problem() == FileProblem::kMissing) return {};
    throw;
  }
}

std::string CheckInArchiveName(std::string_view winnersArchiveName) {
  std::string name(winnersArchiveName);
  if (name.starts_with(kWinnersRecordStem))
    name.replace(0, kWinnersRecordStem.size(), kCheckInRecordStem);
  else
    name.insert(0, std::string(kCheckInRecordStem) + "-");
  return name;
}

std::filesystem::path ArchiveCheckIns(const std::filesystem::path& record,
                                      std::string_view winnersArchiveName) {
  return ArchiveRecord(record, CheckInArchiveName(winnersArchiveName));
}

}  // namespace tovrani
