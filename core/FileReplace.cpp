// Both forms of the file replacement. POSIX: a temporary file made with O_EXCL, fsync,
// rename, and the folder synced. Windows: a temporary file made with CREATE_NEW,
// FlushFileBuffers, and ReplaceFileW, whose failures are each met as the file system has
// left things (see PutInPlace).
#include "core/FileReplace.h"

#include <fcntl.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <string>
#include <utility>

#include "core/FileHandle.h"
#include "core/FileReader.h"
#include "core/FileWriting.h"

namespace tovrani {
namespace {

#ifdef _WIN32

int SystemReplaceFile(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup) {
  return ::ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr);
}

ReplaceFileCall replaceFileCall = SystemReplaceFile;

// A name in the target's folder for a file of our own: the file's own name, hidden, with
// the process and a counter.
std::filesystem::path NameBeside(const std::filesystem::path& target) {
  static unsigned counter = 0;
  const std::wstring stem = L"." + target.filename().wstring().substr(0, 200) + L".";
  return target.parent_path() /
         (stem + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
}

// ReplaceFileW's own failures have no errno of their own. Each is worded as what the
// organiser can do something about; the rest are a failed write.
int ErrnoOfReplaceError(DWORD error) {
  switch (error) {
    // The old file cannot be taken away: another program holds it open.
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_USER_MAPPED_FILE:
      return EBUSY;
    default:
      return ErrnoOfWindowsError(error);
  }
}

bool Exists(const std::filesystem::path& file) {
  return ::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Move(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags) {
  return ::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0;
}

// Puts `temporary` in the old file's place with ReplaceFileW, which keeps the old file's
// attributes and security: 0, or the errno with `keepTemporary` set when the temporary file
// holds the only copy of the settings. The old file goes to a backup name of our own while
// it is replaced (without one, Windows may leave it under a name of its choosing), and
// that backup never stays.
int PutInPlace(const std::filesystem::path& target, const std::filesystem::path& temporary,
               bool& keepTemporary) {
  const std::filesystem::path backup = NameBeside(target);
  if (replaceFileCall(target.c_str(), temporary.c_str(), backup.c_str())) {
    ::DeleteFileW(backup.c_str());
    return 0;
  }
  const DWORD why = ::GetLastError();
  // With these the new content is only in the temporary file, which is moved into place
  // instead: after 1176 the old file may be gone already, after 1177 it is at the backup
  // name, and with no file at the name at all there is nothing to replace.
  if (why != ERROR_UNABLE_TO_MOVE_REPLACEMENT && why != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 &&
      Exists(target)) {
    ::DeleteFileW(backup.c_str());
    return ErrnoOfReplaceError(why);
  }
  if (Move(temporary, target, MOVEFILE_REPLACE_EXISTING)) {
    ::DeleteFileW(backup.c_str());
    return 0;
  }
  const int error = LastErrno();
  // Old settings moved to the backup go back under their name, and the write has simply
  // failed; otherwise the temporary file may hold the only copy of the settings, and stays.
  if (!(Exists(backup) && !Exists(target) && Move(backup, target, 0))) keepTemporary = true;
  return error;
}

// A name in the target's folder that no other file has, made with CREATE_NEW so that
// nothing already there is ever opened.
NativeFile CreateTemporary(const std::filesystem::path& target, std::filesystem::path& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = NameBeside(target);
    HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

NativeFile OpenToRewrite(const std::filesystem::path& target, int& error) {
  HANDLE file = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) error = LastErrno();
  return file;
}

#else

// A name in the target's folder that no other file has: the file's own name, hidden, with
// a counter, made with O_EXCL so that nothing already there is ever opened.
int CreateTemporary(const std::filesystem::path& target, std::string& name) {
  const std::filesystem::path folder = target.parent_path();
  // Keep the temporary name within NAME_MAX whatever the file's own name.
  std::string stem = ".";
  stem.append(target.filename().string(), 0, 200).append(".");
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name =
        (folder / (stem + std::to_string(::getpid()) + "-" + std::to_string(++counter))).string();
    // The kernel applies the umask to 0666, as for any file the program creates.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

NativeFile OpenToRewrite(const std::filesystem::path& target, int& error) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) error = errno;
  return fd;
}

#endif

}  // namespace

#ifdef _WIN32

ReplaceOutcome ReplaceThroughTemporary(const std::filesystem::path& target, std::string_view bytes,
                                       const struct stat* old) {
  std::filesystem::path temporary;
  FileHandle temp(CreateTemporary(target, temporary));
  if (!temp.IsOpen()) return {LastErrno(), true};
  int error = WriteAll(temp.Get(), bytes);
  if (error == 0) error = SyncFile(temp.Get());
  if (const int closed = temp.Close(); closed != 0 && error == 0) error = closed;
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  bool keepTemporary = false;
  if (error == 0) {
    if (old)
      error = PutInPlace(target, temporary, keepTemporary);
    else if (!Move(temporary, target, MOVEFILE_REPLACE_EXISTING))
      error = LastErrno();
  }
  // ReplaceFileW keeps the attributes on Windows; Wine's does not, nor does the move, so they
  // are put back (best effort: the new file is in place either way).
  if (error == 0 && old && attributes != INVALID_FILE_ATTRIBUTES &&
      ::GetFileAttributesW(target.c_str()) != attributes)
    ::SetFileAttributesW(target.c_str(), attributes);
  if (error != 0) {
    if (!keepTemporary) ::DeleteFileW(temporary.c_str());
    return {error, false};
  }
  return {};
}

// A file with the read-only attribute stays as it is: its owner marked it so.
int WhyNotWritable(const std::filesystem::path& target, const struct stat&) {
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  return (attributes & FILE_ATTRIBUTE_READONLY) ? EACCES : 0;
}

ReplaceFileCall SetReplaceFileCallForTests(ReplaceFileCall call) {
  return std::exchange(replaceFileCall, call ? call : SystemReplaceFile);
}

#else

ReplaceOutcome ReplaceThroughTemporary(const std::filesystem::path& target, std::string_view bytes,
                                       const struct stat* old) {
  std::string temporary;
  const int fd = CreateTemporary(target, temporary);
  if (fd < 0) return {errno, true};
  FileHandle temp(fd);
  int error = WriteAll(fd, bytes);
  if (error == 0) error = SyncFile(fd);
  if (error == 0 && old) {
    // Best effort: only root can hand a file to another owner. Done before fchmod,
    // since a change of owner clears set-id bits.
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
      // Keeping our own ownership is acceptable.
    }
    if (::fchmod(fd, old->st_mode & 07777) != 0) error = errno;
  }
  if (const int closed = temp.Close(); closed != 0 && error == 0) error = closed;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return {error, false};
  }
  // Make the rename itself durable; the new file is in place whether or not this works.
  SyncFolderOf(target);
  return {};
}

// A read-only file stays as it is, also for a user (root) whom the system would let write
// it anyway: its owner marked it so.
int WhyNotWritable(const std::filesystem::path& target, const struct stat& old) {
  if ((old.st_mode & 0222) == 0) return EACCES;
  if (::access(target.c_str(), W_OK) != 0) return errno;
  return 0;
}

#endif

// The file grows to its new length first, so that a full disk fails before any byte
// changes; then it takes the new bytes and is cut to their length. A failure after the
// first byte puts the old bytes back, so that the file is never a new head on an old tail.
int RewriteInPlace(const std::filesystem::path& target, std::string_view bytes,
                   std::string_view old) {
  int openError = 0;
  FileHandle file(OpenToRewrite(target, openError));
  if (!file.IsOpen()) return openError;
  if (bytes.size() > old.size()) {
    if (const int error = ReserveFileLength(file.Get(), bytes.size())) {
      SetFileLength(file.Get(), old.size());
      return error;
    }
  }
  int error = WriteAllAt(file.Get(), 0, bytes);
  if (error == 0) error = SetFileLength(file.Get(), bytes.size());
  if (error == 0) error = SyncFile(file.Get());
  if (error != 0) {
    if (WriteAllAt(file.Get(), 0, old) == 0) SetFileLength(file.Get(), old.size());
    SyncFile(file.Get());
    return error;
  }
  return file.Close();
}

}  // namespace tovrani
