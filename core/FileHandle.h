// The one self-closing handle for every file the program opens, to read a list, a picture or
// the settings file, or to write the settings file and the winners record. Underneath it is
// a C runtime descriptor on both systems (on Windows one that owns the file's HANDLE), so a
// reader can hand it to QFile or read(), and a writer can make the system calls of its own
// system on it.
#pragma once

#include <cstdint>

namespace tovrani {

#ifdef _WIN32
// A Windows HANDLE, named without <windows.h>, whose macros would reach every includer.
using NativeFile = void*;
#else
using NativeFile = int;
#endif

// What an open that failed gives: INVALID_HANDLE_VALUE, or -1.
inline NativeFile NoFile() {
#ifdef _WIN32
  return reinterpret_cast<void*>(~std::uintptr_t{0});
#else
  return -1;
#endif
}

class FileHandle {
 public:
  // Takes over a file just opened (NoFile() for none) and closes it when it goes.
  explicit FileHandle(NativeFile file);
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&&) = delete;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  // For the system's own calls.
  NativeFile Get() const;
  // For the C runtime's calls (read, fstat) and for QFile.
  int Descriptor() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes now, so that a failing close (a delayed write error) can be reported: 0, or the
  // errno.
  int Close();

 private:
  int fd_ = -1;
};

}  // namespace tovrani
