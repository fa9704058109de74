// The evening's prize plan: the prizes in the order they are drawn, each with how many win
// it in all, how many one press draws and who may win it. Kelvara.ini keeps it in its
// [Prizes] section, one key a prize in plan order: Prize1=三等奖|30|10, and with a fourth
// field for who takes part, Prize2=特别奖|2|2|技术部 市场部. Here are the plan, its lines
// and their checks, and the rule of who takes part; core/Settings reads and writes the file,
// the settings window's 奖项设置 dialog edits the plan, and the stage draws by it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/IniFile.h"

namespace tovrani {

inline constexpr char kPrizesSection[] = "Prizes";
inline constexpr char kPrizeKeyPrefix[] = "Prize";
inline constexpr int kMostPrizeWinners = 1000;  // 名额
inline constexpr int kMostWinnersPerDraw = 50;  // 每次抽取
// More prizes than an evening has; it keeps a hand-made file from filling the drop-down.
inline constexpr std::size_t kMostPrizes = 200;
// A line of [Prizes] longer than this is no prize: a name and a rule of a few dozen words
// fit many times over, and a damaged file's megabytes of '|' are refused before they are
// split.
inline constexpr std::size_t kMostPrizeLineBytes = 4096;
// How much of a skipped line its notice repeats.
inline constexpr std::size_t kMostSkippedTextBytes = 120;

struct Prize {
  std::string Name;         // UTF-8
  int Total = 1;            // how many win it in all, 1..kMostPrizeWinners
  int PerDraw = 1;          // how many one press draws, 1..kMostWinnersPerDraw, at most Total
  std::string Eligibility;  // UTF-8 words matched against the remark (see EligibleFor)
  bool operator==(const Prize&) const = default;
};
using PrizePlan = std::vector<Prize>;

// Why a prize, a plan or a line of the file is refused.
enum class PrizeProblem {
  kEmptyName,
  kBarInName,  // '|' separates a line's fields
  kBarInEligibility,
  kControlCharacter,  // a line break, a tab or another control character in name or rule
  kTotalOutOfRange,
  kPerDrawOutOfRange,
  kPerDrawAboveTotal,
  kNameNotHeld,         // the settings file's encoding cannot hold the name
  kEligibilityNotHeld,  // nor the rule
  kRepeatedName,
  kTooManyPrizes,
  // Only lines of the file:
  kWrongFieldCount,  // not three or four fields
  kNotANumber,       // a count that is not a whole number
  kNotText,          // bytes that are text in no encoding the file may have
  kRepeatedKey,      // two keys of the same number (Prize3 and Prize03)
  kLineTooLong,      // longer than kMostPrizeLineBytes
};

// The first thing wrong with a prize, in the order of the enum.
std::optional<PrizeProblem> WhyPrizeRefused(const Prize& prize);

struct PlanProblem {
  std::size_t Index;  // the prize in the plan (a repeated name: the later one)
  PrizeProblem Problem;
};
// The first prize of the plan that is refused, or whose name an earlier prize has.
std::optional<PlanProblem> WhyPlanRefused(const PrizePlan& plan);

// A prize as a line of the plan (UTF-8): "三等奖|30|10", or "特别奖|2|2|技术部 市场部".
std::string FormatPrizeLine(const Prize& prize);
// A line of the plan (UTF-8), or why it is none. Blanks around each field are dropped, a
// fourth field that is empty means everyone, and a per-draw count larger than the total is
// taken as the total (a batch is never larger than what is left of the prize anyway). The
// encoding checks are left to writing: a line read is kept.
std::variant<Prize, PrizeProblem> ParsePrizeLine(std::string_view line);

// A key of [Prizes] that gave no prize.
struct SkippedPrizeLine {
  std::string Key;   // as the file spells it
  std::string Text;  // the value in UTF-8, empty when it is no text; at most its start
  PrizeProblem Problem;
  bool TextCut = false;  // Text is the start of a longer value (kMostSkippedTextBytes)
};
struct LoadedPrizePlan {
  PrizePlan Plan;
  std::vector<SkippedPrizeLine> Skipped;
};
// The plan from the keys of [Prizes] as the file holds them (the settings file's text):
// keys "Prize" and a number, in the order of the numbers; a gap in the numbers (a line
// deleted by hand) does not end the plan. Other keys are left alone. A bad line, a line
// longer than kMostPrizeLineBytes, a repeated name (the later one) or a prize beyond
// kMostPrizes is skipped and reported with the start of its text.
LoadedPrizePlan PrizePlanFromSection(const std::vector<ProfileKeyValue>& keys);
// The keys of [Prizes] for a plan, Prize1, Prize2, …, with their values as they are to be
// written, in the settings file's text (a value that starts and ends with the same quote
// gets a second pair, which reading takes off). Throws std::invalid_argument for a plan that
// WhyPlanRefused refuses.
std::vector<ProfileKeyValue> SectionFromPrizePlan(const PrizePlan& plan);

// Who takes part in a prize, from its rule: words separated by ASCII spaces, TABs or the
// ideographic space U+3000. A plain word lets in a remark that contains it; a word after a
// minus sign ('-', or the full-width '－' that a Chinese input method types) keeps out a
// remark that contains it. With plain words, a remark must contain one of them; it must
// contain none of the minus words; an empty rule lets everyone in. ASCII letters match
// without case. The draw, the stage's plaque and its notice all read a rule through
// SplitEligibility, so what the hall is told is what is drawn.

// The words of a rule as typed, in order: the plain ones and the minus words without their
// sign. A lone sign is no word.
struct EligibilityWords {
  std::vector<std::string> Plain;
  std::vector<std::string> Excluded;
  bool operator==(const EligibilityWords&) const = default;
};
EligibilityWords SplitEligibility(std::string_view eligibilityUtf8);

struct EligibilityRule {
  std::vector<std::string> AnyOf;   // the plain words, ASCII letters folded
  std::vector<std::string> NoneOf;  // the minus words without their sign, folded
  bool Everyone() const { return AnyOf.empty() && NoneOf.empty(); }
};
EligibilityRule ParseEligibility(std::string_view eligibilityUtf8);
bool EligibleFor(std::string_view remarkUtf8, const EligibilityRule& rule);
bool EligibleFor(std::string_view remarkUtf8, std::string_view eligibilityUtf8);

}  // namespace tovrani
