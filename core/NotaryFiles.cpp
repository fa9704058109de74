/*
 * Puts bytes on the disk through each platform's own file calls and reports failure as a returned
 * errno. Both writers open, write and sync, and after an error undo what they wrote. No state is
 * kept between calls: the caller passes `keep`, the length it knows to hold whole lines, and must
 * look at both fields of the outcome.
 */
#include "core/NotaryFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>

#include "core/FileHandle.h"
#include "core/FileReader.h"
#include "core/FileWriting.h"

namespace tovrani {

#ifdef _WIN32

int MakeOwnerOnlyFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return error ? ErrnoOf(error) : 0;
}

int CreateOwnerOnly(const std::filesystem::path& file, std::string_view bytes) {
  // CREATE_NEW refuses a name already in use, and that return comes before the delete below, so an
  // existing file is not removed.
  FileHandle handle(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.IsOpen()) return LastErrno();
  int error = WriteAll(handle.Get(), bytes);
  if (error == 0) error = SyncFile(handle.Get());
  // The close comes before the delete, since share mode 0 would make DeleteFileW fail while the
  // handle is open; its error counts only when nothing failed earlier.
  if (const int closed = handle.Close(); closed != 0 && error == 0) error = closed;
  if (error != 0) ::DeleteFileW(file.c_str());
  return error;
}

AppendOutcome AppendAfter(const std::filesystem::path& file, std::uint64_t keep,
                          std::string_view bytes) {
  // Shared for reading only: a second writer would break the lines.
  FileHandle handle(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.IsOpen()) return {LastErrno(), false};
  if (::GetFileType(handle.Get()) != FILE_TYPE_DISK) return {ENODEV, false};
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle.Get(), &size)) return {LastErrno(), false};
  const auto had = static_cast<std::uint64_t>(size.QuadPart);
  // A file that is too short is left unwritten with Error 0, so only Shorter tells this from
  // success. With keep 120, a length of 100 ends here, while 150 is first cut to 120.
  if (had < keep) return {0, true};
  if (had > keep) {
    if (const int error = SetFileLength(handle.Get(), keep)) return {error, false};
  }
  int error = WriteAllAt(handle.Get(), keep, bytes);
  if (error == 0) error = SyncFile(handle.Get());
  if (error != 0) {
    SetFileLength(handle.Get(), keep);
    SyncFile(handle.Get());
  }
  return {error, false};
}

int ErrnoOf(const std::error_code& error) {
  if (error.category() == std::system_category())
    return ErrnoOfWindowsError(static_cast<unsigned long>(error.value()));
  return error.value();
}

#else

int MakeOwnerOnlyFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return ErrnoOf(error);
  // A folder that was there already is closed to others too: it holds secrets from now on.
  return ::chmod(folder.c_str(), 0700) == 0 ? 0 : errno;
}

int CreateOwnerOnly(const std::filesystem::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return errno;
  FileHandle handle(fd);
  // The umask can take bits away from the mode given to open, so the mode is set again before any
  // byte is written.
  int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0) error = SyncFile(fd);
  if (const int closed = handle.Close(); closed != 0 && error == 0) error = closed;
  if (error != 0) {
    ::unlink(file.c_str());
    return error;
  }
  SyncFolderOf(file);
  return 0;
}

AppendOutcome AppendAfter(const std::filesystem::path& file, std::uint64_t keep,
                          std::string_view bytes) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the S_ISREG test then turns away.
  // O_TRUNC is absent because the bytes before `keep` must survive.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return {errno, false};
  FileHandle handle(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {errno, false};
  if (!S_ISREG(info.st_mode)) return {ENODEV, false};
  const auto had = static_cast<std::uint64_t>(info.st_size);
  if (had < keep) return {0, true};
  if (had > keep) {
    if (const int error = SetFileLength(fd, keep)) return {error, false};
  }
  int error = WriteAllAt(fd, keep, bytes);
  if (error == 0) error = SyncFile(fd);
  if (error != 0) {
    // Errors of this undo are dropped, so the caller gets the errno of the write or sync that
    // failed.
    SetFileLength(fd, keep);
    SyncFile(fd);
    return {error, false};
  }
  handle.Close();
  if (had == 0) SyncFolderOf(file);  // a new file's name must be on the disk too
  return {};
}

int ErrnoOf(const std::error_code& error) { return error.value(); }

#endif

}  // namespace tovrani
