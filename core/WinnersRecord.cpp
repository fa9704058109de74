// The winners record on disk, in a POSIX and a Windows form as the settings file is: an
// append (O_APPEND, or FILE_APPEND_DATA) followed by fsync or FlushFileBuffers is what makes
// a row survive a power cut.
#include "core/WinnersRecord.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/FileReader.h"
#include "core/FileWriting.h"
#include "core/PathText.h"

namespace tovrani {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// A record is a few hundred rows; anything far larger is not ours to read whole.
constexpr std::uint64_t kMostRecordBytes = std::uint64_t{256} << 20;

// A field a spreadsheet would take for a formula; and, so that every text reads back
// exactly, one that already starts with the guard before such a field.
bool NeedsGuard(std::string_view field) {
  if (field.empty()) return false;
  const char c = field.front();
  if (c == '\'') return NeedsGuard(field.substr(1));
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

}  // namespace

RecordWriteError::RecordWriteError(std::filesystem::path path, int error)
    : std::runtime_error("cannot write the winners record " + Utf8FromPath(path)),
      path_(std::move(path)),
      errno_(error) {}

std::string CsvField(std::string_view field) {
  std::string text;
  if (NeedsGuard(field)) text += '\'';
  text.append(field);
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvRow(const WinnerRow& row) {
  std::string line = CsvField(row.Time);
  for (const std::string* field : {&row.Prize, &row.Name, &row.Remark, &row.ListFile})
    line.append(",").append(CsvField(*field));
  return line + "\r\n";
}

std::string CsvHeader() { return "时间,奖项,名字,备注,名单文件\r\n"; }

#ifdef _WIN32

void AppendWinner(const std::filesystem::path& record, const WinnerRow& row) {
  auto fail = [&record] { throw RecordWriteError(record, ErrnoOfWindowsError(::GetLastError())); };
  HANDLE file = ::CreateFileW(record.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Windows says "access denied" for a folder; the reason is that it is one.
    const DWORD attributes = ::GetFileAttributesW(record.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      throw RecordWriteError(record, EISDIR);
    fail();
  }
  const FileHandle closer(file);
  if (::GetFileType(file) != FILE_TYPE_DISK) throw RecordWriteError(record, ENODEV);
  // A record marked read-only is refused, as the settings file is, whoever runs the program
  // (Wine lets root write such a file).
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
    throw RecordWriteError(record, EACCES);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) fail();
  // One write for the row, so that a reader never sees half of it.
  std::string bytes;
  if (size.QuadPart == 0) bytes.append(kBom).append(CsvHeader());
  bytes += CsvRow(row);
  if (const int error = WriteAll(file, bytes)) throw RecordWriteError(record, error);
  // NTFS journals the new file's name with the file; the data needs the flush.
  if (!::FlushFileBuffers(file)) fail();
}

#else

void AppendWinner(const std::filesystem::path& record, const WinnerRow& row) {
  const int fd = ::open(record.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) throw RecordWriteError(record, errno);
  FileHandle file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw RecordWriteError(record, errno);
  if (!S_ISREG(info.st_mode)) throw RecordWriteError(record, ENODEV);
  // One write for the row, so that a reader never sees half of it.
  std::string bytes;
  if (info.st_size == 0) bytes.append(kBom).append(CsvHeader());
  bytes += CsvRow(row);
  if (const int error = WriteAll(fd, bytes)) throw RecordWriteError(record, error);
  if (::fsync(fd) != 0) throw RecordWriteError(record, errno);
  if (const int error = file.Close()) throw RecordWriteError(record, error);
  if (info.st_size == 0) SyncFolderOf(record);  // a new file's name must be on the disk too
}

#endif

std::vector<WinnerRow> ParseWinners(std::string_view bytes) {
  if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> fields(1);
  bool quoted = false, atFieldStart = true;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (quoted) {
      if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
      continue;
    }
    if (c == '"' && atFieldStart) {
      quoted = true;
      atFieldStart = false;
    } else if (c == ',') {
      fields.emplace_back();
      atFieldStart = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      records.push_back(std::move(fields));
      fields.assign(1, std::string());
      atFieldStart = true;
    } else {
      fields.back() += c;
      atFieldStart = false;
    }
  }
  if (fields.size() > 1 || !fields.front().empty()) records.push_back(std::move(fields));

  std::vector<WinnerRow> rows;
  for (std::size_t r = 1; r < records.size(); ++r) {  // the first is the header
    std::vector<std::string>& f = records[r];
    if (f.size() == 1 && f.front().empty()) continue;
    f.resize(std::max<std::size_t>(f.size(), 5));
    for (std::string& field : f)
      if (field.size() > 1 && field.front() == '\'' &&
          NeedsGuard(std::string_view(field).substr(1)))
        field.erase(0, 1);
    rows.push_back({f[0], f[1], f[2], f[3], f[4]});
  }
  return rows;
}

std::vector<WinnerRow> ReadWinners(const std::filesystem::path& record) {
  try {
    return ParseWinners(ReadWholeFile(record, kMostRecordBytes));
  } catch (const FileError& error) {
    if (error.Problem() == FileProblem::kMissing) return {};
    throw;
  }
}

std::filesystem::path ArchiveRecord(const std::filesystem::path& record,
                                    const std::string& archiveName) {
  const std::filesystem::path folder = record.parent_path();
  const std::filesystem::path wanted = PathFromUtf8(archiveName);
  std::filesystem::path target = folder / wanted;
  std::error_code ec;
  // An earlier archive of the same second is never replaced.
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(target, ec)); ++n) {
    if (n > 999) throw RecordWriteError(record, EEXIST);
    target = folder / PathFromUtf8(Utf8FromPath(wanted.stem()) + "-" + std::to_string(n) +
                                   Utf8FromPath(wanted.extension()));
  }
#ifdef _WIN32
  if (!::MoveFileExW(record.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
    throw RecordWriteError(record, ErrnoOfWindowsError(::GetLastError()));
#else
  if (::rename(record.c_str(), target.c_str()) != 0) throw RecordWriteError(record, errno);
#endif
  return target;
}

std::string WinnerKey(std::string_view nameUtf8, std::string_view remarkUtf8) {
  std::string key;
  key.reserve(nameUtf8.size() + remarkUtf8.size() + 1);
  for (char c : nameUtf8) key += FoldAscii(c);
  key += '\0';
  for (char c : remarkUtf8) key += FoldAscii(c);
  return key;
}

}  // namespace tovrani
