/*
 * Reads the settings file into a RememberedFiles and writes it back, and does the same for the
 * prize plan in its own section of that file. Loading turns text it cannot use into a default or
 * an empty value instead of reporting it. Saving normalises the values, gathers them as entries
 * and hands them over in one call, asking the file first which optional keys it already holds.
 * Nothing is kept here between calls, so the file is the only shared state.
 */
#include "core/Settings.h"

#include <optional>
#include <string>
#include <system_error>

#include "core/CheckInAddress.h"
#include "core/IniFile.h"
#include "core/PathText.h"

namespace tovrani {

namespace {

std::filesystem::path SettingsFile(const std::filesystem::path& settingsFolder) {
  return settingsFolder / kSettingsFileName;
}

// Gives either an existing regular file or an empty path, so callers need only test for empty.
std::filesystem::path RememberedFile(const std::filesystem::path& ini, const char* key) {
  std::filesystem::path file = PathFromIniText(ReadProfileString(ini, kSettingsSection, key));
  return RegularFileExists(file) ? file : std::filesystem::path();
}

// A whole number from 0 to 100; anything else is the default.
// A port of 1 to 65535 as decimal digits; anything else is the default one.
int PortFromText(const std::string& text) {
  // Five digits reach at most 99999, so the sum below cannot overflow an int. Leading zeros count
  // towards the five: "00080" is 80, "000080" is the default.
  if (text.empty() || text.size() > 5) return kDefaultCheckInPort;
  int port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return kDefaultCheckInPort;
    port = port * 10 + (c - '0');
  }
  // Five digits can still be out of range: "0" and "70000" get through the loop and become the
  // default here.
  return port >= 1 && port <= 65535 ? port : kDefaultCheckInPort;
}

int VolumeFromText(const std::string& text) {
  if (text.empty()) return kDefaultVolume;
  int volume = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefaultVolume;
    volume = volume * 10 + (c - '0');
    // Stopping at the first value above 100 also prevents overflow, so the text needs no length
    // limit: "0080" gives 80, while "101" goes 1, 10, 101 and falls back to the default.
    if (volume > 100) return kDefaultVolume;
  }
  return volume;
}

}  // namespace

bool RegularFileExists(const std::filesystem::path& file) {
  if (file.empty()) return false;
  // With an error code the query does not throw on a file system error; a path that cannot be
  // examined counts as no file.
  std::error_code error;
  return std::filesystem::is_regular_file(file, error);
}

RememberedFiles LoadSettings(const std::filesystem::path& settingsFolder) {
  return LoadSettings(settingsFolder, settingsFolder);
}

RememberedFiles LoadSettings(const std::filesystem::path& settingsFolder,
                             const std::filesystem::path& sampleFolder) {
  const std::filesystem::path ini = SettingsFile(settingsFolder);
  RememberedFiles files;
  // A remembered list that is not there now (a USB stick under another drive letter) is
  // kept: the organiser must see that it is missing, and quitting must not forget it.
  files.Dict = PathFromIniText(ReadProfileString(ini, kSettingsSection, kDictKey));
  // Only an empty Dict takes the sample. From then on it is an ordinary Dict, which SaveSettings
  // records like a chosen list.
  if (files.Dict.empty()) {
    const std::filesystem::path sample = sampleFolder / kSampleListName;
    if (RegularFileExists(sample)) files.Dict = sample;
  }
  // Has to be loaded before UseBackground, which holds only while this path is not empty.
  files.Background = RememberedFile(ini, kBackgroundKey);
  files.Prize =
      Utf8FromIniText(ReadProfileString(ini, kSettingsSection, kPrizeKey)).value_or(std::string());
  files.SkipWinners = ReadProfileString(ini, kSettingsSection, kSkipWinnersKey) == "1";
  files.Verifiable = ReadProfileString(ini, kSettingsSection, kVerifiableKey) == "1";
  // Compared with "0", unlike the switches tested against "1", because sound is on by default: a
  // missing key must leave it on.
  files.Sound = ReadProfileString(ini, kSettingsSection, kSoundKey) != "0";
  files.Volume = VolumeFromText(ReadProfileString(ini, kSettingsSection, kVolumeKey));
  files.Music = RememberedFile(ini, kMusicKey);
  files.CheckInOnly = ReadProfileString(ini, kSettingsSection, kCheckInOnlyKey) == "1";
  // Anything but an address of four numbers is the default choice again.
  unsigned char octets[4];
  const std::string address = ReadProfileString(ini, kSettingsSection, kCheckInAddressKey);
  if (ParseIpv4(address, octets)) files.CheckInAddress = address;
  files.CheckInPort = PortFromText(ReadProfileString(ini, kSettingsSection, kCheckInPortKey));
  // A remembered picture whose file is gone is not used.
  files.UseBackground = ReadProfileString(ini, kSettingsSection, kUseBackgroundKey) == "1" &&
                        !files.Background.empty();
  files.PlaqueHidden = ReadProfileString(ini, kSettingsSection, kPlaqueKey) == kPlaqueHidden;
  return files;
}

std::vector<std::filesystem::path> SaveSettings(const std::filesystem::path& settingsFolder,
                                                const RememberedFiles& files) {
  const std::filesystem::path ini = SettingsFile(settingsFolder);
  std::vector<std::filesystem::path> notRemembered;
  // Each call may add to notRemembered, so a path is converted once and its text kept.
  auto textOf = [&](const std::filesystem::path& file) {
    std::optional<std::string> text = IniTextFromPath(file);
    if (text) return *text;
    notRemembered.push_back(file);
    return std::string();
  };
  // The texts stay in named strings because the entries refer to them until the write at the end.
  const std::string dict = textOf(files.Dict);
  const std::string background = textOf(files.Background);
  std::vector<ProfileEntry> entries = {{kDictKey, dict}, {kBackgroundKey, background}};
  const std::string skip = files.SkipWinners ? "1" : "0";
  // A prize the file cannot hold is not remembered (the plan's dialog refuses such names).
  const std::string prize = IniTextFromUtf8(files.Prize).value_or(std::string());
  if (!prize.empty() || !ReadProfileString(ini, kSettingsSection, kPrizeKey).empty())
    entries.push_back({kPrizeKey, prize});
  if (files.SkipWinners || !ReadProfileString(ini, kSettingsSection, kSkipWinnersKey).empty())
    entries.push_back({kSkipWinnersKey, skip});
  // The second test lets a setting return to its default. With "50" in the file and a new volume
  // of 80, the first test is false, yet "80" must be written or 50 would come back at the next
  // load.
  auto setOrKnown = [&](bool set, const char* key) {
    return set || !ReadProfileString(ini, kSettingsSection, key).empty();
  };
  if (setOrKnown(files.Verifiable, kVerifiableKey))
    entries.push_back({kVerifiableKey, files.Verifiable ? "1" : "0"});
  // Clamped to what VolumeFromText accepts: 150 is written as 100 and -5 as 0.
  const int volume = files.Volume < 0 ? 0 : files.Volume > 100 ? 100 : files.Volume;
  const std::string volumeText = std::to_string(volume);
  const std::string music = textOf(files.Music);
  if (setOrKnown(!files.Sound, kSoundKey)) entries.push_back({kSoundKey, files.Sound ? "1" : "0"});
  if (setOrKnown(volume != kDefaultVolume, kVolumeKey)) entries.push_back({kVolumeKey, volumeText});
  if (setOrKnown(!files.Music.empty(), kMusicKey)) entries.push_back({kMusicKey, music});
  if (setOrKnown(files.CheckInOnly, kCheckInOnlyKey))
    entries.push_back({kCheckInOnlyKey, files.CheckInOnly ? "1" : "0"});
  if (setOrKnown(!files.CheckInAddress.empty(), kCheckInAddressKey))
    entries.push_back({kCheckInAddressKey, files.CheckInAddress});
  // An impossible port becomes the default, not the nearest bound: 70000 is written, if at all, as
  // 8080.
  const int port =
      files.CheckInPort > 0 && files.CheckInPort <= 65535 ? files.CheckInPort : kDefaultCheckInPort;
  const std::string portText = std::to_string(port);  // the entries only point at their text
  if (setOrKnown(port != kDefaultCheckInPort, kCheckInPortKey))
    entries.push_back({kCheckInPortKey, portText});
  if (setOrKnown(files.UseBackground, kUseBackgroundKey))
    entries.push_back({kUseBackgroundKey, files.UseBackground ? "1" : "0"});
  if (setOrKnown(files.PlaqueHidden, kPlaqueKey))
    entries.push_back({kPlaqueKey, files.PlaqueHidden ? kPlaqueHidden : "top"});
  WriteProfileStrings(ini, kSettingsSection, entries);
  return notRemembered;
}

LoadedPrizePlan LoadPrizePlan(const std::filesystem::path& settingsFolder) {
  return PrizePlanFromSection(ReadProfileSection(SettingsFile(settingsFolder), kPrizesSection));
}

std::optional<PlanProblem> SavePrizePlan(const std::filesystem::path& settingsFolder,
                                         const PrizePlan& plan) {
  // Checked before anything is written, so a refused plan leaves the file's present section
  // untouched.
  if (std::optional<PlanProblem> problem = WhyPlanRefused(plan)) return problem;
  const std::vector<ProfileKeyValue> keys = SectionFromPrizePlan(plan);
  std::vector<ProfileEntry> entries;
  entries.reserve(keys.size());
  // Taken by reference, so that the entries refer to the strings in keys, which outlive the write,
  // and not to a copy that ends with each pass.
  for (const ProfileKeyValue& key : keys) entries.push_back({key.Key, key.Value});
  ReplaceProfileSection(SettingsFile(settingsFolder), kPrizesSection, entries);
  return std::nullopt;
}

}  // namespace tovrani
