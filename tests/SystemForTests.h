// What the tests ask of the system, in a POSIX and a Windows form: who runs them, a pipe
// and a device to be refused, a file nobody else may read, and the read-only mark (the mode
// bits on Linux, the read-only attribute on Windows).
#pragma once

#include <filesystem>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <windows.h>
// <windows.h> names its own WriteProfileString as a macro; ours is a function.
#undef WriteProfileString
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovrani {

// Root writes and reads whatever the mode says; Windows has no such user for the
// read-only attribute.
inline bool RunningAsRoot() {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() == 0;
#endif
}

// A device that reads without end.
inline std::filesystem::path EndlessDevice() {
#ifdef _WIN32
  return L"\\\\.\\NUL";
#else
  return "/dev/zero";
#endif
}

// A pipe with nobody writing to it, whose open would wait for a writer: a FIFO in `folder`
// on POSIX, a named pipe on Windows (which has none in folders).
class PipeForTests {
 public:
  // `name` is UTF-8.
  explicit PipeForTests(const std::filesystem::path& folder, const std::string& name) {
#ifdef _WIN32
    (void)folder;
    path_ = std::filesystem::path(
        L"\\\\.\\pipe\\tovrani-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
        std::filesystem::path(std::u8string(name.begin(), name.end())).wstring());
    // Several instances, each waiting for a client: the settings window's list line reads
    // the list in the background while 开始抽奖 reads it too, and with one instance the second
    // open found the pipe taken (error 5) instead of a pipe to refuse.
    for (HANDLE& handle : handles_) {
      handle = ::CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                  static_cast<DWORD>(std::size(handles_)), 0, 0, 0, nullptr);
      made_ = handle != INVALID_HANDLE_VALUE;
      if (!made_) break;
    }
#else
    path_ = folder / std::u8string(name.begin(), name.end());
    made_ = ::mkfifo(path_.c_str(), 0600) == 0;
#endif
  }
  ~PipeForTests() {
#ifdef _WIN32
    for (HANDLE handle : handles_)
      if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
#endif
  }
  PipeForTests(const PipeForTests&) = delete;
  PipeForTests& operator=(const PipeForTests&) = delete;
  bool Made() const { return made_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool made_ = false;
#ifdef _WIN32
  HANDLE handles_[4] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE,
                        INVALID_HANDLE_VALUE};
#endif
};

// Keeps `file` from being read by anyone else while the object lives: no read permission on
// POSIX (which root ignores), an open without sharing on Windows (as a program that holds a
// file open does).
class UnreadableForTests {
 public:
  explicit UnreadableForTests(const std::filesystem::path& file) : file_(file) {
#ifdef _WIN32
    handle_ = ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
#else
    std::filesystem::permissions(file, std::filesystem::perms::none);
#endif
  }
  ~UnreadableForTests() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
#else
    std::error_code ignored;
    std::filesystem::permissions(
        file_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ignored);
#endif
  }
  UnreadableForTests(const UnreadableForTests&) = delete;
  UnreadableForTests& operator=(const UnreadableForTests&) = delete;
  // Whether the file is out of reach for this process.
  static bool Works() { return !RunningAsRoot(); }

 private:
  std::filesystem::path file_;
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#endif
};

// The read-only mark, set or taken away; the same call on both systems (std::filesystem
// turns it into the read-only attribute on Windows).
inline void SetReadOnly(const std::filesystem::path& file, bool readOnly) {
  namespace fs = std::filesystem;
  const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (readOnly)
    fs::permissions(file, write, fs::perm_options::remove);
  else
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

#ifdef _WIN32
// The read-only attribute itself, as Explorer's Properties shows it.
inline bool HasReadOnlyAttribute(const std::filesystem::path& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}
#endif

}  // namespace tovrani
