// File reading, for POSIX and for Windows. The program's other system calls stay out of
// core; this file holds the ones every reader shares. Windows opens with CreateFileW, which
// tells a folder and a device apart before anything is read and takes the path as UTF-16,
// and then reads through a C runtime descriptor in binary mode, as POSIX does.
#include "core/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <utility>

#include "core/PathText.h"

namespace tovrani {
namespace {

const char* ProblemName(FileProblem problem) {
  switch (problem) {
    case FileProblem::kMissing:
      return "no such file";
    case FileProblem::kNoPermission:
      return "permission denied";
    case FileProblem::kFolder:
      return "is a folder";
    case FileProblem::kNotRegularFile:
      return "not a regular file";
    case FileProblem::kTooLarge:
      return "too large";
    case FileProblem::kNotText:
      return "not a text file";
    case FileProblem::kEncryptedWorkbook:
      return "encrypted workbook";
    case FileProblem::kOldWorkbook:
      return "Excel 97-2003 workbook";
    case FileProblem::kDamagedWorkbook:
      return "damaged workbook";
    case FileProblem::kWorkbookTooLarge:
      return "workbook too large to read";
    case FileProblem::kWriteFailed:
      return "write failed";
    case FileProblem::kDamaged:
      return "damaged";
    case FileProblem::kReadFailed:
      break;
  }
  return "read failed";
}

std::filesystem::path Absolute(const std::filesystem::path& file) {
#ifdef _WIN32
  // A device or network path (\\.\pipe\name, \\server\share) is absolute already;
  // MinGW's absolute() would put it on the current drive.
  if (file.native().starts_with(L"\\\\")) return file;
#endif
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(file, ec);
  return ec ? file : full;
}

FileProblem ProblemOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FileProblem::kMissing;
    case EACCES:
    case EPERM:
      return FileProblem::kNoPermission;
    case EISDIR:
      return FileProblem::kFolder;
    default:
      return FileProblem::kReadFailed;
  }
}

}  // namespace

void ThrowFileError(const std::filesystem::path& file, FileProblem problem, int error,
                    std::uint64_t size) {
  throw FileError(Absolute(file), problem, error, size);
}

FileError::FileError(std::filesystem::path path, FileProblem problem, int error, std::uint64_t size)
    : std::runtime_error(Utf8FromPath(path) + ": " + ProblemName(problem)),
      path_(std::move(path)),
      problem_(problem),
      errno_(error),
      size_(size) {}

#ifdef _WIN32

int ErrnoOfWindowsError(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    // Another program holds the file open without sharing it (Excel does with a CSV file):
    // the person can do something about that, unlike a missing permission.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    default:
      return EIO;
  }
}

OpenFile OpenForReading(const std::filesystem::path& file, std::uint64_t mostBytes) {
  // Backup semantics: a folder opens too, so that it is told apart from a missing file.
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = ErrnoOfWindowsError(::GetLastError());
    ThrowFileError(file, ProblemOfErrno(error), error);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool isDisk = ::GetFileType(handle) == FILE_TYPE_DISK;
  if (!isDisk || !::GetFileInformationByHandle(handle, &info)) {
    ::CloseHandle(handle);
    ThrowFileError(file, FileProblem::kNotRegularFile);
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    ::CloseHandle(handle);
    ThrowFileError(file, FileProblem::kFolder);
  }
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > mostBytes) {
    ::CloseHandle(handle);
    ThrowFileError(file, FileProblem::kTooLarge, 0, size);
  }
  FileHandle opened(handle);
  if (!opened.IsOpen()) ThrowFileError(file, FileProblem::kReadFailed, EMFILE);
  return OpenFile{std::move(opened), size};
}

#else

OpenFile OpenForReading(const std::filesystem::path& file, std::uint64_t mostBytes) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer forever. A regular file
  // ignores the flag; anything else is turned away below.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    ThrowFileError(file, ProblemOfErrno(error), error);
  }
  FileHandle opened(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ThrowFileError(file, FileProblem::kReadFailed, error);
  }
  if (S_ISDIR(info.st_mode)) ThrowFileError(file, FileProblem::kFolder);
  if (!S_ISREG(info.st_mode)) ThrowFileError(file, FileProblem::kNotRegularFile);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > mostBytes) ThrowFileError(file, FileProblem::kTooLarge, 0, size);
  return OpenFile{std::move(opened), size};
}

#endif

std::string ReadWholeFile(const std::filesystem::path& file, std::uint64_t mostBytes) {
  return ReadAll(OpenForReading(file, mostBytes), file, mostBytes);
}

std::string ReadAll(const OpenFile& opened, const std::filesystem::path& file,
                    std::uint64_t mostBytes) {
  // The size the file reports is only a hint: read until the end, growing as needed.
  std::string bytes;
  const std::size_t expected = static_cast<std::size_t>(opened.Size) + 1;
  bytes.reserve(expected);
  PreferLargePages(bytes.data(), expected);
  bytes.resize(expected);
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > mostBytes) ThrowFileError(file, FileProblem::kTooLarge, 0, used);
      bytes.resize(bytes.size() * 2);
    }
    // One read asks for at most INT_MAX bytes, the most Windows' read takes.
    const std::size_t ask = std::min<std::size_t>(bytes.size() - used, INT_MAX);
    const auto got = ::read(opened.Descriptor(), bytes.data() + used, static_cast<unsigned>(ask));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ThrowFileError(file, error == EISDIR ? FileProblem::kFolder : FileProblem::kReadFailed,
                     error);
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  if (used > mostBytes) ThrowFileError(file, FileProblem::kTooLarge, 0, used);
  bytes.resize(used);
  return bytes;
}

void PreferLargePages(const void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kLargePage = 2u << 20;
  if (bytes < 4 * kLargePage) return;
  const auto begin = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLargePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace tovrani
