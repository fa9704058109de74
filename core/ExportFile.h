// Files the organiser takes home after the evening (the results workbook, the sign-off
// sheet): made whole in memory or in a scratch file first, then put in place through
// core/FileReplace, so that a failed export never leaves half a file where the old one, or
// nothing, was. The words for a person are made in platform/FileMessages.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace tovrani {

// An export that could not be written: the file the organiser chose, and the errno of the
// step that failed.
class ExportWriteError : public std::runtime_error {
 public:
  ExportWriteError(std::filesystem::path path, int error);
  const std::filesystem::path& Path() const { return path_; }
  int Errno() const { return errno_; }

 private:
  std::filesystem::path path_;
  int errno_;
};

// Puts `bytes` at `target`, replacing a file of that name. A folder, a read-only file, a
// folder that takes no new file, or a file another program holds open (Windows) leaves
// everything as it was. Throws ExportWriteError.
void PutExportFile(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tovrani
