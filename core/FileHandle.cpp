/*
 * Owns one descriptor, with -1 standing for none, and closes it once, through Close or the
 * destructor.
 */
#include "core/FileHandle.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tovrani {

#ifdef _WIN32

FileHandle::FileHandle(NativeFile file) {
  if (file == NoFile()) return;
  // Binary: the C runtime must never turn CR LF into LF on a read.
  fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
  // When _open_osfhandle fails, the HANDLE still has no owner and is closed here; after a success,
  // _close releases it.
  if (fd_ < 0) ::CloseHandle(file);
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::_close(fd_);
}

NativeFile FileHandle::Get() const {
  return fd_ < 0 ? NoFile() : reinterpret_cast<NativeFile>(::_get_osfhandle(fd_));
}

int FileHandle::Close() {
  if (fd_ < 0) return 0;
  return ::_close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

#else

FileHandle::FileHandle(NativeFile file) : fd_(file) {}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

NativeFile FileHandle::Get() const { return fd_; }

int FileHandle::Close() {
  if (fd_ < 0) return 0;
  // fd_ becomes -1 even when close fails, so the destructor cannot close the same number again
  // after another file has been given it.
  return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

#endif

}  // namespace tovrani
