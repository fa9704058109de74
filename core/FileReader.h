// The one way the program reads a file, whether a list, the settings file or a picture:
// only a regular file is opened (a pipe, a device or a folder is turned away at once,
// before anything could block or read without end), and only up to a size the caller
// allows. A failure says which file and what went wrong, as data; the window layer puts
// it into words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/FileHandle.h"

namespace tovrani {

enum class FileProblem {
  kMissing,         // no such file (or a folder on its way is missing)
  kNoPermission,    // the system refused to open it for reading
  kFolder,          // a folder, not a file
  kNotRegularFile,  // a pipe, a device, a socket
  kTooLarge,        // larger than the reader allows
  kNotText,         // a list that is a spreadsheet, a document, a picture or a program
  kReadFailed,      // any other failure; the errno says which
  // Workbooks (core/XlsxReader.h):
  kEncryptedWorkbook,  // an Excel workbook with a password to open it
  kOldWorkbook,        // an Excel 97-2003 workbook (.xls)
  kDamagedWorkbook,    // not a whole, well-formed .xlsx workbook
  kWorkbookTooLarge,   // holds more than the reader takes (a zip or XML bomb, say)
  // Files the program writes and reads back (the sealed draw's, core/Notary.h):
  kWriteFailed,  // could not be made or written; the errno says why
  kDamaged,      // not what this program writes there: damaged, cut or edited by hand
};

// A file that cannot be read. The path is the one the program was given, made absolute.
class FileError : public std::runtime_error {
 public:
  FileError(std::filesystem::path path, FileProblem problem, int error = 0, std::uint64_t size = 0);
  const std::filesystem::path& Path() const { return path_; }
  FileProblem Problem() const { return problem_; }
  int Errno() const { return errno_; }
  // The file's size, for kTooLarge.
  std::uint64_t Size() const { return size_; }

 private:
  std::filesystem::path path_;
  FileProblem problem_;
  int errno_;
  std::uint64_t size_;
};

// Throws the FileError of `file`, its path made absolute as every reader's errors name it.
[[noreturn]] void ThrowFileError(const std::filesystem::path& file, FileProblem problem,
                                 int error = 0, std::uint64_t size = 0);

// An open regular file, closed when the object goes, and its size when it was opened.
struct OpenFile {
  FileHandle Handle;
  std::uint64_t Size = 0;
  int Descriptor() const { return Handle.Descriptor(); }
};

// Opens `file` for reading; throws FileError unless it is a regular file of at most
// `mostBytes` bytes that this process may read.
OpenFile OpenForReading(const std::filesystem::path& file, std::uint64_t mostBytes);

// Reads the whole of `file` (see OpenForReading); a file that grows past `mostBytes` while
// it is read is refused as too large.
std::string ReadWholeFile(const std::filesystem::path& file, std::uint64_t mostBytes);
// The same for a file already open; `file` is its name for errors.
std::string ReadAll(const OpenFile& opened, const std::filesystem::path& file,
                    std::uint64_t mostBytes);

// What the program allows of each kind of file: a list of a whole country's staff fits,
// a settings file is a few lines, a picture is what a camera writes.
inline constexpr std::uint64_t kMostListBytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kMostSettingsBytes = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kMostPictureBytes = std::uint64_t{1} << 30;

#ifdef _WIN32
// The errno that stands for a Windows error code, so that a failure reads alike on both
// systems.
int ErrnoOfWindowsError(unsigned long error);
#endif

// Asks for large pages behind a big, still untouched array: filling it then takes a few
// hundred page faults instead of tens of thousands.
void PreferLargePages(const void* data, std::size_t bytes);

}  // namespace tovrani
