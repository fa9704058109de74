#include "core/Settings.h"

#include <system_error>

#include "core/IniFile.h"

namespace tovrani {

namespace {

std::filesystem::path SettingsFile(const std::filesystem::path& programFolder) {
  return programFolder / kSettingsFileName;
}

}  // namespace

bool RegularFileExists(const std::filesystem::path& file) {
  if (file.empty()) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(file, error);
}

RememberedFiles LoadSettings(const std::filesystem::path& programFolder) {
  const std::filesystem::path ini = SettingsFile(programFolder);
  RememberedFiles files;

  files.Dict = ReadProfileString(ini, kSettingsSection, kDictKey);
  if (!RegularFileExists(files.Dict)) files.Dict.clear();
  if (files.Dict.empty()) {
    const std::filesystem::path sample = programFolder / kSampleListName;
    if (RegularFileExists(sample)) files.Dict = sample.string();
  }

  files.Background = ReadProfileString(ini, kSettingsSection, kBackgroundKey);
  if (!RegularFileExists(files.Background)) files.Background.clear();
  return files;
}

void SaveSettings(const std::filesystem::path& programFolder, const RememberedFiles& files) {
  const std::filesystem::path ini = SettingsFile(programFolder);
  WriteProfileStrings(ini, kSettingsSection,
                      {{kDictKey, files.Dict}, {kBackgroundKey, files.Background}});
}

}  // namespace tovrani
