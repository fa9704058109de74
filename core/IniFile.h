// Reading and writing strings of an INI file, with the classic private-profile rules:
// case-insensitive sections and keys, the first occurrence wins, comments and layout are
// kept. A write replaces the file atomically and keeps every byte it does not change, the
// file's UTF-8 byte-order mark and its kind of line end included; a symbolic link stays a
// link. A file that may not be written is never replaced. Only in a folder where no new file
// may be made is the file rewritten in place, which is not atomic: a failed rewrite puts the
// old bytes back as far as the disk lets it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovrani {

// A write that was refused: the file as the caller gave it, and the errno of the step that
// failed (EINVAL for a section, key or value that would not read back as written).
class IniWriteError : public std::runtime_error {
 public:
  IniWriteError(std::filesystem::path path, int error);
  const std::filesystem::path& Path() const { return path_; }
  int Errno() const { return errno_; }

 private:
  std::filesystem::path path_;
  int errno_;
};

struct ProfileEntry {
  std::string_view Key;
  std::string_view Value;
};

// A key of a section as reading gives it: the name trimmed, the value trimmed and unquoted.
struct ProfileKeyValue {
  std::string Key;
  std::string Value;
  bool operator==(const ProfileKeyValue&) const = default;
};

// The value, or an empty string when the file, the section or the key is missing.
std::string ReadProfileString(const std::filesystem::path& iniFile, std::string_view section,
                              std::string_view key);
void WriteProfileString(const std::filesystem::path& iniFile, std::string_view section,
                        std::string_view key, std::string_view value);
// Several keys of one section in one rewrite of the file.
void WriteProfileStrings(const std::filesystem::path& iniFile, std::string_view section,
                         const std::vector<ProfileEntry>& entries);

// Every key of a section, in file order: the first occurrence of the section, and of a
// repeated key its first line, as ReadProfileString sees them. Empty when the file, or the
// section, is missing.
std::vector<ProfileKeyValue> ReadProfileSection(const std::filesystem::path& iniFile,
                                                std::string_view section);
// All keys of a section replaced by `entries`, in one rewrite of the file: the new keys
// stand where the section's first key stood (after its header when it had none), every
// other key line of the section goes, and its comments, blank lines and every byte outside
// it stay. A missing section is added at the end, unless `entries` is empty. Keys repeated
// in `entries` are refused (EINVAL), as they would not read back.
void ReplaceProfileSection(const std::filesystem::path& iniFile, std::string_view section,
                           const std::vector<ProfileEntry>& entries);

// The same rules on a file's bytes, for callers and tests that hold the text already.
std::string ReadProfileStringFrom(std::string_view fileBytes, std::string_view section,
                                  std::string_view key);
std::string WriteProfileStringTo(std::string_view fileBytes, std::string_view section,
                                 std::string_view key, std::string_view value);
std::vector<ProfileKeyValue> ReadProfileSectionFrom(std::string_view fileBytes,
                                                    std::string_view section);
// Throws std::invalid_argument for what would not read back as written.
std::string ReplaceProfileSectionIn(std::string_view fileBytes, std::string_view section,
                                    const std::vector<ProfileEntry>& entries);

}  // namespace tovrani
