// The two paths the program remembers between runs, kept in "Kelvara.ini" beside the
// program, and the sample list that stands in when no list is remembered.
#pragma once

#include <filesystem>
#include <string>

namespace tovrani {

inline constexpr char kSettingsFileName[] = "Kelvara.ini";
inline constexpr char kSettingsSection[] = "Option";
inline constexpr char kDictKey[] = "Dict";
inline constexpr char kBackgroundKey[] = "Background";
inline constexpr char kPrizeKey[] = "Prize";
inline constexpr char kSkipWinnersKey[] = "SkipWinners";
inline constexpr char kSampleListName[] = "抽奖名单示例.txt";

struct RememberedFiles {
  std::string Dict;
  std::string Background;
  std::string Prize{};       // the prize of the round, as the organiser typed it
  bool SkipWinners = false;  // earlier winners stay out of a new draw
};

// Paths whose files no longer exist are dropped; the sample list fills an empty Dict.
RememberedFiles LoadSettings(const std::filesystem::path& programFolder);
// Writes both paths, also when empty, in one rewrite; the prize and the choice about
// earlier winners only once they have been set, so a file of someone who never uses them
// stays as it was. Throws IniWriteError when the system refuses.
void SaveSettings(const std::filesystem::path& programFolder, const RememberedFiles& files);

// True for an existing regular file (a folder does not count).
bool RegularFileExists(const std::filesystem::path& file);

}  // namespace tovrani
