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
  files.Prize = ReadProfileString(ini, kSettingsSection, kPrizeKey);
  files.SkipWinners = ReadProfileString(ini, kSettingsSection, kSkipWinnersKey) == "1";
  return files;
}

void SaveSettings(const std::filesystem::path& programFolder, const RememberedFiles& files) {
  const std::filesystem::path ini = SettingsFile(programFolder);
  std::vector<ProfileEntry> entries = {{kDictKey, files.Dict}, {kBackgroundKey, files.Background}};
  const std::string skip = files.SkipWinners ? "1" : "0";
  if (!files.Prize.empty() || !ReadProfileString(ini, kSettingsSection, kPrizeKey).empty())
    entries.push_back({kPrizeKey, files.Prize});
  if (files.SkipWinners || !ReadProfileString(ini, kSettingsSection, kSkipWinnersKey).empty())
    entries.push_back({kSkipWinnersKey, skip});
  WriteProfileStrings(ini, kSettingsSection, entries);
}

}  // namespace tovrani
