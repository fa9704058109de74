#include "core/PrizePlan.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <stdexcept>
#include <utility>

#include "core/AsciiFold.h"
#include "core/PathText.h"
#include "core/TextBlanks.h"

namespace tovrani {

namespace {

constexpr char kBar = '|';
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";  // U+3000
constexpr std::string_view kFullWidthMinus = "\xEF\xBC\x8D";    // U+FF0D

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// The checks that need no encoding: those a line of the file must pass to be a prize.
std::optional<PrizeProblem> WhyShapeRefused(const Prize& prize) {
  if (TrimBlanks(prize.Name).empty()) return PrizeProblem::kEmptyName;
  if (prize.Name.find(kBar) != std::string::npos) return PrizeProblem::kBarInName;
  if (prize.Eligibility.find(kBar) != std::string::npos) return PrizeProblem::kBarInEligibility;
  if (HasControlCharacter(prize.Name) || HasControlCharacter(prize.Eligibility))
    return PrizeProblem::kControlCharacter;
  if (prize.Total < 1 || prize.Total > kMostPrizeWinners) return PrizeProblem::kTotalOutOfRange;
  if (prize.PerDraw < 1 || prize.PerDraw > kMostWinnersPerDraw)
    return PrizeProblem::kPerDrawOutOfRange;
  if (prize.PerDraw > prize.Total) return PrizeProblem::kPerDrawAboveTotal;
  return std::nullopt;
}

// A count of the file: digits only, no sign. Nothing for anything else; a number too long
// to be a count comes back as one out of every range.
std::optional<int> ParseCount(std::string_view field) {
  if (field.empty() ||
      !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error == std::errc::result_out_of_range) return kMostPrizeWinners + 1;
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

// The number of a key "Prize<digits>" (any case), or nothing for another key.
std::optional<long> PrizeKeyNumber(std::string_view key) {
  const std::string_view prefix = kPrizeKeyPrefix;
  if (key.size() <= prefix.size() || key.size() > prefix.size() + 9) return std::nullopt;
  if (!SameIgnoringAsciiCase(key.substr(0, prefix.size()), prefix)) return std::nullopt;
  const std::string_view digits = key.substr(prefix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  long number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number;
}

// The start of a skipped line that its notice shows: at most kMostSkippedTextBytes, cut
// before a UTF-8 continuation byte (in GBK a lead byte may be cut from its trail, which only
// shows as a replacement character at the end).
std::string_view ShownStart(std::string_view text) {
  if (text.size() <= kMostSkippedTextBytes) return text;
  std::size_t end = kMostSkippedTextBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Whether `text` holds `foldedWord`, ASCII letters compared without case. In UTF-8 no byte
// of a longer character is an ASCII letter, so a byte-wise search finds whole characters.
bool ContainsFolded(std::string_view text, std::string_view foldedWord) {
  return std::search(text.begin(), text.end(), foldedWord.begin(), foldedWord.end(),
                     [](char a, char b) { return FoldAscii(a) == b; }) != text.end();
}

}  // namespace

std::optional<PrizeProblem> WhyPrizeRefused(const Prize& prize) {
  if (auto problem = WhyShapeRefused(prize)) return problem;
  if (!IniTextFromUtf8(prize.Name)) return PrizeProblem::kNameNotHeld;
  if (!IniTextFromUtf8(prize.Eligibility)) return PrizeProblem::kEligibilityNotHeld;
  return std::nullopt;
}

std::optional<PlanProblem> WhyPlanRefused(const PrizePlan& plan) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (i == kMostPrizes) return PlanProblem{i, PrizeProblem::kTooManyPrizes};
    if (auto problem = WhyPrizeRefused(plan[i])) return PlanProblem{i, *problem};
    if (!names.insert(plan[i].Name).second) return PlanProblem{i, PrizeProblem::kRepeatedName};
  }
  return std::nullopt;
}

std::string FormatPrizeLine(const Prize& prize) {
  std::string line = prize.Name;
  line.append(1, kBar).append(std::to_string(prize.Total));
  line.append(1, kBar).append(std::to_string(prize.PerDraw));
  if (!prize.Eligibility.empty()) line.append(1, kBar).append(prize.Eligibility);
  return line;
}

std::variant<Prize, PrizeProblem> ParsePrizeLine(std::string_view line) {
  if (line.size() > kMostPrizeLineBytes) return PrizeProblem::kLineTooLong;
  // A fifth field is already one too many: the rest of the line is not split.
  std::vector<std::string_view> fields;
  for (std::size_t from = 0; fields.size() < 5;) {
    const std::size_t bar = line.find(kBar, from);
    fields.push_back(TrimBlanks(line.substr(from, bar - from)));
    if (bar == std::string_view::npos) break;
    from = bar + 1;
  }
  if (fields.size() != 3 && fields.size() != 4) return PrizeProblem::kWrongFieldCount;
  const std::optional<int> total = ParseCount(fields[1]);
  const std::optional<int> perDraw = ParseCount(fields[2]);
  if (!total || !perDraw) return PrizeProblem::kNotANumber;
  Prize prize{std::string(fields[0]), *total, *perDraw,
              fields.size() == 4 ? std::string(fields[3]) : std::string()};
  if (prize.PerDraw > prize.Total && prize.Total >= 1 && prize.PerDraw <= kMostWinnersPerDraw)
    prize.PerDraw = prize.Total;
  if (auto problem = WhyShapeRefused(prize)) return *problem;
  return prize;
}

LoadedPrizePlan PrizePlanFromSection(const std::vector<ProfileKeyValue>& keys) {
  struct Numbered {
    long Number;
    const ProfileKeyValue* Key;
  };
  std::vector<Numbered> numbered;
  for (const ProfileKeyValue& key : keys) {
    if (const std::optional<long> number = PrizeKeyNumber(key.Key))
      numbered.push_back({*number, &key});
  }
  // Stable: of two keys with one number, the one earlier in the file comes first.
  std::stable_sort(numbered.begin(), numbered.end(),
                   [](const Numbered& a, const Numbered& b) { return a.Number < b.Number; });

  LoadedPrizePlan loaded;
  std::set<std::string> names;
  for (std::size_t i = 0; i < numbered.size(); ++i) {
    const ProfileKeyValue& key = *numbered[i].Key;
    // A line too long to be a prize is not converted whole: only what the notice shows.
    const bool tooLong = key.Value.size() > kMostPrizeLineBytes;
    const std::optional<std::string> text =
        Utf8FromIniText(tooLong ? ShownStart(key.Value) : std::string_view(key.Value));
    auto skip = [&](PrizeProblem problem) {
      SkippedPrizeLine skipped{key.Key, text.value_or(std::string()), problem};
      if (skipped.Text.size() > kMostSkippedTextBytes || tooLong) {
        skipped.Text = std::string(ShownStart(skipped.Text));
        skipped.TextCut = true;
      }
      loaded.Skipped.push_back(std::move(skipped));
    };
    if (i > 0 && numbered[i - 1].Number == numbered[i].Number) {
      skip(PrizeProblem::kRepeatedKey);
      continue;
    }
    if (tooLong) {
      skip(PrizeProblem::kLineTooLong);
      continue;
    }
    if (!text) {
      skip(PrizeProblem::kNotText);
      continue;
    }
    std::variant<Prize, PrizeProblem> parsed = ParsePrizeLine(*text);
    if (const PrizeProblem* problem = std::get_if<PrizeProblem>(&parsed)) {
      skip(*problem);
      continue;
    }
    Prize& prize = std::get<Prize>(parsed);
    if (names.contains(prize.Name)) {
      skip(PrizeProblem::kRepeatedName);
    } else if (loaded.Plan.size() == kMostPrizes) {
      skip(PrizeProblem::kTooManyPrizes);
    } else {
      names.insert(prize.Name);
      loaded.Plan.push_back(std::move(prize));
    }
  }
  return loaded;
}

std::vector<ProfileKeyValue> SectionFromPrizePlan(const PrizePlan& plan) {
  if (WhyPlanRefused(plan)) throw std::invalid_argument("the prize plan cannot be written");
  std::vector<ProfileKeyValue> keys;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    std::optional<std::string> value = IniTextFromUtf8(FormatPrizeLine(plan[i]));
    if (!value) throw std::invalid_argument("the prize plan cannot be written");
    // Reading takes one pair of quotes off a value ('"A|1|1|B"'); a second pair keeps the
    // line's own.
    if (value->size() >= 2 && (value->front() == '"' || value->front() == '\'') &&
        value->back() == value->front())
      *value = '"' + *value + '"';
    keys.push_back({kPrizeKeyPrefix + std::to_string(i + 1), std::move(*value)});
  }
  return keys;
}

EligibilityWords SplitEligibility(std::string_view eligibilityUtf8) {
  EligibilityWords words;
  std::string_view rest = eligibilityUtf8;
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' &&
           !rest.substr(end).starts_with(kIdeographicSpace))
      ++end;
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    if (rest.starts_with(kIdeographicSpace))
      rest.remove_prefix(kIdeographicSpace.size());
    else if (!rest.empty())
      rest.remove_prefix(1);
    if (word.empty()) continue;
    const std::size_t sign = word.front() == '-'                 ? 1
                             : word.starts_with(kFullWidthMinus) ? kFullWidthMinus.size()
                                                                 : 0;
    if (sign == 0) {
      words.Plain.emplace_back(word);
    } else if (word.size() > sign) {
      words.Excluded.emplace_back(word.substr(sign));
    }
  }
  return words;
}

EligibilityRule ParseEligibility(std::string_view eligibilityUtf8) {
  EligibilityWords words = SplitEligibility(eligibilityUtf8);
  EligibilityRule rule;
  for (const std::string& word : words.Plain) rule.AnyOf.push_back(FoldedAscii(word));
  for (const std::string& word : words.Excluded) rule.NoneOf.push_back(FoldedAscii(word));
  return rule;
}

bool EligibleFor(std::string_view remarkUtf8, const EligibilityRule& rule) {
  for (const std::string& word : rule.NoneOf)
    if (ContainsFolded(remarkUtf8, word)) return false;
  if (rule.AnyOf.empty()) return true;
  return std::any_of(rule.AnyOf.begin(), rule.AnyOf.end(),
                     [&](const std::string& word) { return ContainsFolded(remarkUtf8, word); });
}

bool EligibleFor(std::string_view remarkUtf8, std::string_view eligibilityUtf8) {
  return EligibleFor(remarkUtf8, ParseEligibility(eligibilityUtf8));
}

}  // namespace tovrani
