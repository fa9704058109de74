// Feeds arbitrary bytes to the prize plan's reader as a settings file's content, and checks
// that every plan it reads is one the program could have written, that a plan written into
// the file reads back as written with no stale line left, that no key outside [Prizes]
// changes, and that writing it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/IniFile.h"
#include "core/PrizePlan.h"

namespace {

using namespace tovrani;

// A longer and a shorter plan, one with quotes that reading would take off, and none.
const PrizePlan kPlans[] = {
    {{"三等奖", 30, 10, ""}, {"二等奖", 10, 5, ""}, {"一等奖", 3, 1, ""}, {"特等奖", 1, 1, ""}},
    {{"特别奖", 2, 2, "技术部 -总经办"}},
    {{"\"x", 5, 5, "y\""}, {"'a'", 1, 1, ""}},
    {},
};

struct Name {
  std::string_view section;
  std::string_view key;
};
constexpr Name kOthers[] = {
    {"Option", "Dict"}, {"Option", "Prize"}, {"Other", "Prize1"}, {"", ""}, {"a", "b"}};

std::vector<ProfileEntry> EntriesOf(const std::vector<ProfileKeyValue>& keys) {
  std::vector<ProfileEntry> entries;
  for (const ProfileKeyValue& key : keys) entries.push_back({key.Key, key.Value});
  return entries;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the plan to write; the rest is the file.
  const PrizePlan& plan = kPlans[data[0] % std::size(kPlans)];
  const std::string_view before(reinterpret_cast<const char*>(data) + 1, size - 1);

  // Whatever the file holds, the plan read from it could have been written.
  const LoadedPrizePlan read = PrizePlanFromSection(ReadProfileSectionFrom(before, "Prizes"));
  Check(!WhyPlanRefused(read.Plan));
  const std::vector<ProfileKeyValue> again = SectionFromPrizePlan(read.Plan);
  Check(again.size() == read.Plan.size());

  const std::vector<ProfileKeyValue> keys = SectionFromPrizePlan(plan);
  const std::string after = ReplaceProfileSectionIn(before, "prizes", EntriesOf(keys));
  const std::vector<ProfileKeyValue> written = ReadProfileSectionFrom(after, "Prizes");
  Check(written.size() == keys.size());
  for (std::size_t i = 0; i < keys.size() && i < written.size(); ++i)
    Check(written[i].Key == keys[i].Key);
  const LoadedPrizePlan back = PrizePlanFromSection(ReadProfileSectionFrom(after, "Prizes"));
  Check(back.Plan == plan);
  Check(back.Skipped.empty());

  for (const Name& other : kOthers) {
    Check(ReadProfileStringFrom(after, other.section, other.key) ==
          ReadProfileStringFrom(before, other.section, other.key));
  }
  Check(ReplaceProfileSectionIn(after, "Prizes", EntriesOf(keys)) == after);
  return 0;
}
