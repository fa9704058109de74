// What the program remembers between runs, kept in "Kelvara.ini" in the settings folder (the
// program's own folder when it can be written, see platform/SystemInfo), and the sample list
// that stands in when no list is remembered.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/PrizePlan.h"

namespace tovrani {

inline constexpr char kSettingsFileName[] = "Kelvara.ini";
inline constexpr char kSettingsSection[] = "Option";
inline constexpr char kDictKey[] = "Dict";
inline constexpr char kBackgroundKey[] = "Background";
inline constexpr char kPrizeKey[] = "Prize";
inline constexpr char kSkipWinnersKey[] = "SkipWinners";
inline constexpr char kVerifiableKey[] = "Verifiable";
inline constexpr char kSoundKey[] = "Sound";
inline constexpr char kVolumeKey[] = "Volume";
inline constexpr char kMusicKey[] = "Music";
inline constexpr char kCheckInOnlyKey[] = "CheckInOnly";
inline constexpr char kCheckInAddressKey[] = "CheckInAddress";
inline constexpr char kCheckInPortKey[] = "CheckInPort";
inline constexpr int kDefaultCheckInPort = 8080;
// 1 while the stage shows the organiser's own picture (Background) rather than the built-in.
inline constexpr char kUseBackgroundKey[] = "UseBackground";
// Where the prize's plaque stands on the stage: "top" (the default) or "hidden", for a
// picture with a title of its own at the top.
inline constexpr char kPlaqueKey[] = "Plaque";
inline constexpr char kPlaqueHidden[] = "hidden";
inline constexpr int kDefaultVolume = 80;
// A char8_t name, so that the path made from it is the same on Windows.
inline constexpr char8_t kSampleListName[] = u8"抽奖名单示例.txt";

struct RememberedFiles {
  std::filesystem::path Dict;
  std::filesystem::path Background;
  std::string Prize{};            // the prize of the round, as the organiser typed it (UTF-8)
                                  // and as the file holds text (see core/PathText.h)
  bool SkipWinners = false;       // earlier winners stay out of a new draw
  bool Verifiable = false;        // a new evening is sealed at its first draw (公开验证)
  bool Sound = true;              // the stage's drum roll and hit (音效)
  int Volume = kDefaultVolume;    // of all the stage's sound, 0 to 100
  std::filesystem::path Music{};  // the organiser's music under the stage; none when empty
  // 现场签到: only those checked in take part (仅已签到者参与抽奖); the address the page is
  // served at (empty: the computer's own choice, see core/CheckInAddress.h) and its port.
  bool CheckInOnly = false;
  std::string CheckInAddress{};
  int CheckInPort = kDefaultCheckInPort;
  bool UseBackground = false;     // the stage shows Background (自定义), not the built-in
  bool PlaqueHidden = false;      // no plaque over the picture's own title
};

// A remembered picture or music whose file no longer exists is dropped; a remembered list is
// kept whether or not its file is there, so the organiser sees that it is missing and the
// draw waits for a list to be chosen. The sample list in
// `sampleFolder` fills a Dict that remembers nothing.
RememberedFiles LoadSettings(const std::filesystem::path& settingsFolder,
                             const std::filesystem::path& sampleFolder);
// The same with the sample list in the settings folder.
RememberedFiles LoadSettings(const std::filesystem::path& settingsFolder);
// Writes both paths, also when empty, in one rewrite; the prize, the choice about earlier
// winners and the sound's keys only once they have been set, so a file of someone who never
// uses them stays as it was. A path the settings file cannot hold (see core/PathText.h) is written
// empty and returned, so the organiser can hear why it is not remembered. Throws
// IniWriteError when the system refuses.
std::vector<std::filesystem::path> SaveSettings(const std::filesystem::path& settingsFolder,
                                                const RememberedFiles& files);

// The prize plan of [Prizes] (see core/PrizePlan.h); an empty plan when the file or the
// section is missing. Lines that give no prize are skipped and listed.
LoadedPrizePlan LoadPrizePlan(const std::filesystem::path& settingsFolder);
// Replaces [Prizes] with the plan in one rewrite of the file (an empty plan leaves an empty
// section, or none), keeping every other byte. A plan that WhyPlanRefused refuses is not
// written and its problem returned. Throws IniWriteError when the system refuses.
[[nodiscard]] std::optional<PlanProblem> SavePrizePlan(const std::filesystem::path& settingsFolder,
                                                       const PrizePlan& plan);

// True for an existing regular file (a folder does not count).
bool RegularFileExists(const std::filesystem::path& file);

}  // namespace tovrani
