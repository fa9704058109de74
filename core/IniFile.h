// Reading and writing one string of an INI file, with the classic private-profile rules:
// case-insensitive sections and keys, the first occurrence wins, comments and layout are
// kept. A write replaces the file atomically and keeps every byte it does not change.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovrani {

// A write the system refused: "Unable to write to <path as given>".
class IniWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value, or an empty string when the file, the section or the key is missing.
std::string ReadProfileString(const std::filesystem::path& iniFile, std::string_view section,
                              std::string_view key);
void WriteProfileString(const std::filesystem::path& iniFile, std::string_view section,
                        std::string_view key, std::string_view value);

// The same rules on a file's bytes, for callers and tests that hold the text already.
std::string ReadProfileStringFrom(std::string_view fileBytes, std::string_view section,
                                  std::string_view key);
std::string WriteProfileStringTo(std::string_view fileBytes, std::string_view section,
                                 std::string_view key, std::string_view value);

}  // namespace tovrani
