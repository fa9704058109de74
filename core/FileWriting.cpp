#include "core/FileWriting.h"

#include <fcntl.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "core/FileReader.h"

namespace tovrani {
namespace {

// The failure a test asked for (FailNextWriteForTests).
struct WriteFailure {
  std::size_t bytes = 0;
  int error = 0;
};
std::optional<WriteFailure> nextWriteFailure;

// One system write of at most `ask` bytes of `data`, at `offset` when there is one: the bytes
// it took, or -1 with the errno in `error`.
long long WriteOnce(NativeFile file, const std::optional<std::uint64_t>& offset, const char* data,
                    std::size_t ask, int& error);

int WriteLoop(NativeFile file, std::optional<std::uint64_t> offset, std::string_view bytes) {
  std::optional<WriteFailure> failure = std::exchange(nextWriteFailure, std::nullopt);
  while (!bytes.empty()) {
    // One write takes at most 1 GiB, well within what either system takes at once.
    std::size_t ask = std::min<std::size_t>(bytes.size(), std::size_t{1} << 30);
    if (failure) {
      if (failure->bytes == 0) return failure->error;
      ask = std::min(ask, failure->bytes);
    }
    int error = 0;
    const long long put = WriteOnce(file, offset, bytes.data(), ask, error);
    if (put < 0) {
      if (error == EINTR) continue;
      return error;
    }
    if (put == 0) return ENOSPC;
    const auto done = static_cast<std::size_t>(put);
    if (failure) failure->bytes -= done;
    if (offset) *offset += done;
    bytes.remove_prefix(done);
  }
  return 0;
}

// One system read of at most `ask` bytes at `offset`: the bytes it gave (0 at the end), or -1
// with the errno in `error`.
long long ReadOnce(NativeFile file, std::uint64_t offset, char* data, std::size_t ask, int& error);

}  // namespace

int ReadFromStart(NativeFile file, std::uint64_t mostBytes, std::string& bytes) {
  bytes.clear();
  char buffer[1 << 16];
  for (;;) {
    int error = 0;
    const long long got = ReadOnce(file, bytes.size(), buffer, sizeof buffer, error);
    if (got < 0) {
      if (error == EINTR) continue;
      return error;
    }
    if (got == 0) return 0;
    if (bytes.size() + static_cast<std::size_t>(got) > mostBytes) return EFBIG;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

void FailNextWriteForTests(std::size_t bytes, int error) {
  nextWriteFailure = WriteFailure{bytes, error};
}

int WriteAll(NativeFile file, std::string_view bytes) {
  return WriteLoop(file, std::nullopt, bytes);
}

int WriteAllAt(NativeFile file, std::uint64_t offset, std::string_view bytes) {
  return WriteLoop(file, offset, bytes);
}

#ifdef _WIN32

namespace {

long long WriteOnce(NativeFile file, const std::optional<std::uint64_t>& offset, const char* data,
                    std::size_t ask, int& error) {
  OVERLAPPED at{};
  if (offset) {
    at.Offset = static_cast<DWORD>(*offset);
    at.OffsetHigh = static_cast<DWORD>(*offset >> 32);
  }
  DWORD put = 0;
  if (!::WriteFile(file, data, static_cast<DWORD>(ask), &put, offset ? &at : nullptr)) {
    error = LastErrno();
    return -1;
  }
  return put;
}

long long ReadOnce(NativeFile file, std::uint64_t offset, char* data, std::size_t ask, int& error) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (::ReadFile(file, data, static_cast<DWORD>(ask), &got, &at)) return got;
  if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
  error = LastErrno();
  return -1;
}

}  // namespace

int LastErrno() { return ErrnoOfWindowsError(::GetLastError()); }

int SyncFile(NativeFile file) { return ::FlushFileBuffers(file) ? 0 : LastErrno(); }

int SetFileLength(NativeFile file, std::uint64_t size) {
  LARGE_INTEGER position{}, zero{}, end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFilePointerEx(file, zero, &position, FILE_CURRENT)) return LastErrno();
  int error = 0;
  if (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file))
    error = LastErrno();
  ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
  return error;
}

// A file that grows takes its clusters at once (the file is not sparse), so a full disk
// fails here.
int ReserveFileLength(NativeFile file, std::uint64_t size) { return SetFileLength(file, size); }

int MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move refuses a name that is taken.
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
  return LastErrno();
}

#else

namespace {

long long WriteOnce(NativeFile file, const std::optional<std::uint64_t>& offset, const char* data,
                    std::size_t ask, int& error) {
  const ssize_t put =
      offset ? ::pwrite(file, data, ask, static_cast<off_t>(*offset)) : ::write(file, data, ask);
  if (put < 0) error = errno;
  return put;
}

long long ReadOnce(NativeFile file, std::uint64_t offset, char* data, std::size_t ask, int& error) {
  const ssize_t got = ::pread(file, data, ask, static_cast<off_t>(offset));
  if (got < 0) error = errno;
  return got;
}

}  // namespace

int SyncFile(NativeFile file) { return ::fsync(file) == 0 ? 0 : errno; }

int SetFileLength(NativeFile file, std::uint64_t size) {
  while (::ftruncate(file, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int ReserveFileLength(NativeFile file, std::uint64_t size) {
  // ftruncate alone would leave a hole that takes its disk space only as it is written.
  const int error = ::posix_fallocate(file, 0, static_cast<off_t>(size));
  if (error == EINVAL || error == EOPNOTSUPP || error == ENOSYS) return SetFileLength(file, size);
  return error;
}

int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                          : errno;
#else
  (void)from;
  (void)to;
  return EINVAL;
#endif
}

int LinkThenUnlink(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());  // one name, as before
    return error;
  }
  return 0;
}

int MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  int error = RenameNoReplace(from, to);
  // EINVAL: the file system (NFS, some FUSE ones) does not take the flag.
  if (error == EINVAL || error == ENOSYS) {
    error = LinkThenUnlink(from, to);
    // A file system without either (some network shares) gets the check and the rename;
    // the moment between them is all that is left open there.
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
      struct stat info {};
      if (::lstat(to.c_str(), &info) == 0) return EEXIST;
      error = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
  }
  if (error == 0) SyncFolderOf(to);
  return error;
}

void SyncFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

#endif

}  // namespace tovrani
