#include "core/FileWriting.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "core/FileReader.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tovrani {

#ifdef _WIN32

int LastErrno() { return ErrnoOfWindowsError(::GetLastError()); }

int FileHandle::Close() {
  return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0 ? 0 : LastErrno();
}

int WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    const auto ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(file, bytes.data(), ask, &put, nullptr)) return LastErrno();
    if (put == 0) return ENOSPC;
    bytes.remove_prefix(put);
  }
  return 0;
}

#else

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

int FileHandle::Close() { return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return 0;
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
