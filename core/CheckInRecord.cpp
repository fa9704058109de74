#include "core/CheckInRecord.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/FileHandle.h"
#include "core/FileReader.h"
#include "core/FileWriting.h"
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

std::string CheckInAppender::BytesAfter(std::uint64_t size, const std::vector<CheckInRow>& rows,
                                        const std::function<int(std::string&)>& readExisting) {
  if (leftSize_ != size) {
    // Someone else wrote the record since (or this is the first append): the rows go after
    // what it holds, as its reader will find them.
    std::string existing;
    ++reads_;
    if (const int error = readExisting(existing)) throw RecordWriteError(record_, error);
    return CheckInBytesToAppend(existing, rows);
  }
  std::string bytes;
  for (const CheckInRow& row : rows) bytes += CheckInCsvRow(row);
  return bytes;
}

#ifdef _WIN32

void CheckInAppender::Append(const std::vector<CheckInRow>& rows) {
  // Shared for reading and writing only, as AppendToRecord opens the winners record.
  FileHandle file(::CreateFileW(record_.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) {
    const int error = LastErrno();
    const DWORD attributes = ::GetFileAttributesW(record_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      throw RecordWriteError(record_, EISDIR);
    throw RecordWriteError(record_, error);
  }
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) throw RecordWriteError(record_, ENODEV);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.Get(), &info))
    throw RecordWriteError(record_, LastErrno());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) throw RecordWriteError(record_, EACCES);
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  const std::string bytes = BytesAfter(size, rows, [&](std::string& existing) {
    return ReadFromStart(file.Get(), kMostCheckInRecordBytes, existing);
  });
  leftSize_.reset();
  int error = WriteAllAt(file.Get(), size, bytes);
  if (error == 0) error = SyncFile(file.Get());
  if (error != 0) {
    SetFileLength(file.Get(), size);
    SyncFile(file.Get());
    throw RecordWriteError(record_, error);
  }
  leftSize_ = size + bytes.size();
}

#else

void CheckInAppender::Append(const std::vector<CheckInRow>& rows) {
  const int fd = ::open(record_.c_str(),
                        O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) throw RecordWriteError(record_, errno);
  FileHandle file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw RecordWriteError(record_, errno);
  if (!S_ISREG(info.st_mode)) throw RecordWriteError(record_, ENODEV);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::string bytes = BytesAfter(size, rows, [&](std::string& existing) {
    return ReadFromStart(fd, kMostCheckInRecordBytes, existing);
  });
  leftSize_.reset();
  // One write for the rows, so that a reader never sees half of one.
  int error = WriteAll(fd, bytes);
  if (error == 0) error = SyncFile(fd);
  if (error != 0) {
    // Whatever part went out is taken away again (best effort), so the next rows do not join it.
    SetFileLength(fd, size);
    SyncFile(fd);
    throw RecordWriteError(record_, error);
  }
  leftSize_ = size + bytes.size();
  // Once fsync has returned the rows are on the disk: a failing close must not make the
  // caller write them a second time.
  file.Close();
  if (size == 0) SyncFolderOf(record_);  // a new file's name must be on the disk too
}

#endif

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
