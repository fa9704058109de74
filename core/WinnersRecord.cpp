// The winners record on disk, in a POSIX and a Windows form as the settings file is: an
// append at the file's end followed by fsync or FlushFileBuffers is what makes a row survive
// a power cut, and cutting the file back to its old length is what keeps a failed one out.
#include "core/WinnersRecord.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <utility>

#include "core/AsciiFold.h"
#include "core/CsvRows.h"
#include "core/FileReader.h"
#include "core/FileWriting.h"
#include "core/ListEncoding.h"
#include "core/PathText.h"
#include "core/Utf8.h"

namespace tovrani {
namespace {

// A record is a few hundred rows; anything far larger is not ours to read whole.
constexpr std::uint64_t kMostRecordBytes = std::uint64_t{256} << 20;

// A field a spreadsheet would take for a formula; and, so that every text reads back
// exactly, one that already starts with the guard before such a field.
bool NeedsGuard(std::string_view field) {
  const std::size_t first = field.find_first_not_of('\'');
  if (first == std::string_view::npos) return false;
  const char c = field[first];
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// A record's rows that hold something, each as its fields (core/CsvRows.h reads them); true
// when the text ends inside a quoted field.
bool ScanRecord(std::string_view bytes, std::vector<std::vector<std::string>>& records) {
  return ParseCsvRows(
      bytes,
      [&](std::size_t, std::vector<std::string>& cells) { records.push_back(std::move(cells)); },
      UnclosedQuote::kTakesTheRest);
}

// A header names its columns; a winner's row starts with the time of the stop, in whatever
// form a spreadsheet wrote it back ("2026-12-15 20:01:02", "2026/12/15 20:01"), so a first
// field without a digit is the header, and one with a digit is a winner whose header a person
// deleted.
bool LooksLikeHeader(const std::vector<std::string>& fields) {
  const std::string& first = fields.front();
  return !first.empty() && first.find_first_of("0123456789") == std::string::npos;
}

GbkToUtf8Function gbkDecoder = nullptr;

// A row's fields in UTF-8. Excel and WPS save a record again in GBK on Chinese Windows, and
// the rows added after that are UTF-8 again, so each row is judged on its own, by the rule
// a list is judged by.
void ToUtf8(std::vector<std::string>& fields) {
  if (gbkDecoder == nullptr) return;
  std::string joined;
  for (const std::string& field : fields) joined.append(field).append(",");
  const EncodingDetection detected = DetectEncodingInDetail(joined);
  if (detected.WellFormedUtf8 || detected.Encoding != TextEncoding::Gbk) return;
  for (std::string& field : fields) field = gbkDecoder(field);
}

}  // namespace

RecordWriteError::RecordWriteError(std::filesystem::path path, int error, RecordStep step)
    : std::runtime_error((step == RecordStep::kArchive ? "cannot rename the winners record "
                                                       : "cannot write the winners record ") +
                         Utf8FromPath(path)),
      path_(std::move(path)),
      errno_(error),
      step_(step) {}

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

bool IsVoid(const WinnerRow& row) { return row.Note.starts_with("作废"); }

std::string CsvRow(const WinnerRow& row, bool noteColumn) {
  std::string line = CsvField(row.Time);
  for (const std::string* field : {&row.Prize, &row.Name, &row.Remark, &row.ListFile})
    line.append(",").append(CsvField(*field));
  if (noteColumn || !row.Note.empty()) line.append(",").append(CsvField(row.Note));
  return line + "\r\n";
}

std::string CsvHeader() { return "时间,奖项,名字,备注,名单文件,说明\r\n"; }

void AppendWinner(const std::filesystem::path& record, const WinnerRow& row) {
  AppendWinners(record, {row});
}

void AppendWinners(const std::filesystem::path& record, const std::vector<WinnerRow>& rows) {
  AppendToRecord(record, [&](std::string_view existing) { return BytesToAppend(existing, rows); });
}

void AppendToRecord(const std::filesystem::path& record,
                    const std::function<std::string(std::string_view existing)>& bytesFor) {
  AppendToRecord(record, std::nullopt, [&](std::optional<std::string_view> existing) {
    return bytesFor(existing.value_or(std::string_view()));
  });
}

#ifdef _WIN32

std::uint64_t AppendToRecord(
    const std::filesystem::path& record, std::optional<std::uint64_t> unchangedSize,
    const std::function<std::string(std::optional<std::string_view> existing)>& bytesFor) {
  // Shared for reading and writing only: while a program holds the record open (Excel does),
  // this fails with a reason of its own rather than write beside it.
  FileHandle file(::CreateFileW(record.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) {
    const int error = LastErrno();
    // Windows says "access denied" for a folder; the reason is that it is one.
    const DWORD attributes = ::GetFileAttributesW(record.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      throw RecordWriteError(record, EISDIR);
    throw RecordWriteError(record, error);
  }
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) throw RecordWriteError(record, ENODEV);
  // A record marked read-only is refused, as the settings file is, whoever runs the program
  // (Wine lets root write such a file).
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.Get(), &info)) throw RecordWriteError(record, LastErrno());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) throw RecordWriteError(record, EACCES);
  std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  std::string bytes;
  if (unchangedSize == size) {
    bytes = bytesFor(std::nullopt);
  } else {
    std::string existing;
    if (const int error = ReadFromStart(file.Get(), kMostRecordBytes, existing))
      throw RecordWriteError(record, error);
    size = existing.size();
    bytes = bytesFor(existing);
  }
  // One write for the rows, so that a reader never sees half of one.
  int error = WriteAllAt(file.Get(), size, bytes);
  // NTFS journals the new file's name with the file; the data needs the flush.
  if (error == 0) error = SyncFile(file.Get());
  if (error != 0) {
    // Whatever part of the row went out is taken away again (best effort), so that the next
    // row does not join it.
    SetFileLength(file.Get(), size);
    SyncFile(file.Get());
    throw RecordWriteError(record, error);
  }
  return size + bytes.size();
}

#else

std::uint64_t AppendToRecord(
    const std::filesystem::path& record, std::optional<std::uint64_t> unchangedSize,
    const std::function<std::string(std::optional<std::string_view> existing)>& bytesFor) {
  // Read and write: the last line is looked at before the row goes after it.
  const int fd =
      ::open(record.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) throw RecordWriteError(record, errno);
  FileHandle file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw RecordWriteError(record, errno);
  if (!S_ISREG(info.st_mode)) throw RecordWriteError(record, ENODEV);
  std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  std::string bytes;
  if (unchangedSize == size) {
    bytes = bytesFor(std::nullopt);
  } else {
    std::string existing;
    if (const int error = ReadFromStart(fd, kMostRecordBytes, existing))
      throw RecordWriteError(record, error);
    size = existing.size();
    bytes = bytesFor(existing);
  }
  // One write for the rows, so that a reader never sees half of one.
  int error = WriteAll(fd, bytes);
  if (error == 0) error = SyncFile(fd);
  if (error != 0) {
    // Whatever part of the row went out is taken away again (best effort), so that the next
    // row does not join it.
    SetFileLength(fd, size);
    SyncFile(fd);
    throw RecordWriteError(record, error);
  }
  // Once fsync has returned the row is on the disk: a failing close must not make the caller
  // write it a second time.
  file.Close();
  if (size == 0) SyncFolderOf(record);  // a new file's name must be on the disk too
  return size + bytes.size();
}

#endif

std::string RecordLeadIn(std::string_view record, std::string_view header,
                         std::size_t* firstRowFields) {
  std::string bytes;
  if (record.empty()) bytes.append(kUtf8Bom);
  std::vector<std::vector<std::string>> records;
  const bool openQuote = ScanRecord(record, records);
  if (openQuote)
    bytes.append("\"\r\n");
  else if (const std::string_view text = record.substr(record.starts_with(kUtf8Bom) ? 3 : 0);
           !text.empty() && text.back() != '\n' && text.back() != '\r')
    bytes.append("\r\n");
  // A record of nothing but blank lines gets its header too, or the first row would stand
  // where the header is looked for.
  if (records.empty()) bytes.append(header);
  if (firstRowFields != nullptr) *firstRowFields = records.empty() ? 0 : records.front().size();
  return bytes;
}

std::string BytesToAppend(std::string_view record, const std::vector<WinnerRow>& rows) {
  std::size_t firstRowFields = 0;
  std::string bytes = RecordLeadIn(record, CsvHeader(), &firstRowFields);
  // A record begun before the 说明 column keeps five fields to a winner's row; one whose
  // header a person deleted keeps as many as its first winner's row has.
  const bool noteColumn = firstRowFields == 0 || firstRowFields >= 6;
  for (const WinnerRow& row : rows) bytes += CsvRow(row, noteColumn);
  return bytes;
}

std::string BytesToAppend(std::string_view record, const WinnerRow& row) {
  return BytesToAppend(record, std::vector<WinnerRow>{row});
}

void SetRecordGbkDecoder(GbkToUtf8Function decode) { gbkDecoder = decode; }

std::vector<std::vector<std::string>> RecordRows(std::string_view bytes) {
  std::vector<std::vector<std::string>> records;
  ScanRecord(bytes, records);
  if (!records.empty() && LooksLikeHeader(records.front())) records.erase(records.begin());
  for (std::vector<std::string>& fields : records) {
    ToUtf8(fields);
    for (std::string& field : fields)
      if (field.size() > 1 && field.front() == '\'' &&
          NeedsGuard(std::string_view(field).substr(1)))
        field.erase(0, 1);
  }
  return records;
}

std::vector<WinnerRow> ParseWinners(std::string_view bytes) {
  std::vector<WinnerRow> rows;
  for (std::vector<std::string>& f : RecordRows(bytes)) {
    f.resize(std::max<std::size_t>(f.size(), 6));
    rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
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
  // The move itself refuses a name that is taken, so an archive made a moment ago, by this
  // program or another, is never replaced.
  for (int n = 2;; ++n) {
    const int error = MoveWithoutReplacing(record, target);
    if (error == 0) return target;
    if (error != EEXIST || n > 999) throw RecordWriteError(record, error, RecordStep::kArchive);
    target = folder / PathFromUtf8(Utf8FromPath(wanted.stem()) + "-" + std::to_string(n) +
                                   Utf8FromPath(wanted.extension()));
  }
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
