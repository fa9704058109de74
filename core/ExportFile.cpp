/*
 * Checks that the target can be a regular, writable file, then hands the bytes to
 * ReplaceThroughTemporary; a step that fails surfaces as an ExportWriteError with its errno.
 */
#include "core/ExportFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "core/FileReplace.h"
#include "core/PathText.h"

namespace tovrani {

// The message is built before the path is moved from, since the base is initialised ahead of the
// members.
ExportWriteError::ExportWriteError(std::filesystem::path path, int error)
    : std::runtime_error("Unable to write " + Utf8FromPath(path)),
      path_(std::move(path)),
      errno_(error) {}

void PutExportFile(const std::filesystem::path& target, std::string_view bytes) {
  // A target such as "out/" names no file, so it is refused as a folder is.
  if (target.empty() || !target.has_filename()) throw ExportWriteError(target, EISDIR);
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(target, ec);
  const bool existed = std::filesystem::exists(status);
  if (std::filesystem::is_directory(status)) throw ExportWriteError(target, EISDIR);
  if (existed && !std::filesystem::is_regular_file(status)) throw ExportWriteError(target, ENODEV);
  // Only the POSIX form keeps the old file's owner and mode from it; the Windows form asks
  // the file itself.
  struct stat old {};
#ifndef _WIN32
  if (existed && ::stat(target.c_str(), &old) != 0) throw ExportWriteError(target, errno);
#endif
  if (existed) {
    if (const int error = WhyNotWritable(target, old)) throw ExportWriteError(target, error);
  }
  // NoTemporaryFile is not consulted: a folder that refuses the temporary file fails the export,
  // with no fallback to RewriteInPlace.
  const ReplaceOutcome replaced = ReplaceThroughTemporary(target, bytes, existed ? &old : nullptr);
  if (replaced.Error != 0) throw ExportWriteError(target, replaced.Error);
}

}  // namespace tovrani
