// POSIX file reading. The program's other system calls stay out of core; this file holds
// the ones every reader shares.
#include "core/FileReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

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
    case FileProblem::kReadFailed:
      break;
  }
  return "read failed";
}

std::filesystem::path Absolute(const std::filesystem::path& file) {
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

[[noreturn]] void Fail(const std::filesystem::path& file, FileProblem problem, int error = 0,
                       std::uint64_t size = 0) {
  throw FileError(Absolute(file), problem, error, size);
}

}  // namespace

FileError::FileError(std::filesystem::path path, FileProblem problem, int error, std::uint64_t size)
    : std::runtime_error(path.string() + ": " + ProblemName(problem)),
      path_(std::move(path)),
      problem_(problem),
      errno_(error),
      size_(size) {}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

int OpenFile::Release() { return std::exchange(fd_, -1); }

OpenFile OpenForReading(const std::filesystem::path& file, std::uint64_t mostBytes) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer forever. A regular file
  // ignores the flag; anything else is turned away below.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    Fail(file, ProblemOfErrno(error), error);
  }
  OpenFile opened(fd, 0);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    Fail(file, FileProblem::kReadFailed, error);
  }
  if (S_ISDIR(info.st_mode)) Fail(file, FileProblem::kFolder);
  if (!S_ISREG(info.st_mode)) Fail(file, FileProblem::kNotRegularFile);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > mostBytes) Fail(file, FileProblem::kTooLarge, 0, size);
  return OpenFile(opened.Release(), size);
}

std::string ReadWholeFile(const std::filesystem::path& file, std::uint64_t mostBytes) {
  return ReadAll(OpenForReading(file, mostBytes), file, mostBytes);
}

std::string ReadAll(const OpenFile& opened, const std::filesystem::path& file,
                    std::uint64_t mostBytes) {
  // The size the file reports is only a hint: read until the end, growing as needed.
  std::string bytes;
  const std::size_t expected = static_cast<std::size_t>(opened.Size()) + 1;
  bytes.reserve(expected);
  PreferLargePages(bytes.data(), expected);
  bytes.resize(expected);
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > mostBytes) Fail(file, FileProblem::kTooLarge, 0, used);
      bytes.resize(bytes.size() * 2);
    }
    const ssize_t got = ::read(opened.Descriptor(), bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      Fail(file, error == EISDIR ? FileProblem::kFolder : FileProblem::kReadFailed, error);
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  if (used > mostBytes) Fail(file, FileProblem::kTooLarge, 0, used);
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
