// What the settings file and the winners record share when they write: a file handle that
// closes itself, a write that puts every byte out, and, on POSIX, making a new name in a
// folder durable. One form for POSIX and one for Windows, as the system calls differ.
#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tovrani {

#ifdef _WIN32

// The errno for the calling thread's last Windows error.
int LastErrno();

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE Get() const { return handle_; }
  // Closes now, so that a failing close can be reported: 0, or the errno.
  int Close();

 private:
  HANDLE handle_;
};

// 0 when all of the bytes went out, else the errno.
int WriteAll(HANDLE file, std::string_view bytes);

#else

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();
  int Get() const { return fd_; }
  // Closes now, so that a failing close (a delayed write error) can be reported: 0, or the
  // errno.
  int Close();

 private:
  int fd_;
};

// 0 when all of the bytes went out, else the errno.
int WriteAll(int fd, std::string_view bytes);

// Makes a name just made or changed in `file`'s folder durable; best effort, as the file
// itself is already in place.
void SyncFolderOf(const std::filesystem::path& file);

#endif

}  // namespace tovrani
