// The prize plan: its lines, their checks, the [Prizes] section read and made, and the rule
// of who takes part in a prize.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "core/IniFile.h"
#include "core/PathText.h"
#include "core/PrizePlan.h"
#include "core/Utf8.h"

namespace tovrani {

void PrintTo(const Prize& prize, std::ostream* out) { *out << FormatPrizeLine(prize); }

namespace {

// --- Lines ---------------------------------------------------------------------------------

struct LineCase {
  const char* Name;
  std::string Line;
  Prize Expected;
};

const LineCase kLineCases[] = {
    {"ThreeFields", "三等奖|30|10", {"三等奖", 30, 10, ""}},
    {"FourFields", "特别奖|2|2|技术部 市场部", {"特别奖", 2, 2, "技术部 市场部"}},
    {"EmptyFourthFieldIsEveryone", "幸运奖|20|10|", {"幸运奖", 20, 10, ""}},
    {"BlanksAroundFieldsAreDropped", " 二等奖 | 10 |\t5 | -总经办 ", {"二等奖", 10, 5, "-总经办"}},
    {"InnerBlanksOfANameStay", "Grand Prize|1|1", {"Grand Prize", 1, 1, ""}},
    {"LeadingZeros", "一等奖|003|01", {"一等奖", 3, 1, ""}},
    {"Limits", "阳光普照奖|1000|50", {"阳光普照奖", 1000, 50, ""}},
    {"PerDrawAboveTotalIsTakenAsTheTotal", "特等奖|1|5", {"特等奖", 1, 1, ""}},
};

class PrizeLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(PrizeLineTest, ParsesAndComesBackAsTheSamePrize) {
  const LineCase& c = GetParam();
  const std::variant<Prize, PrizeProblem> parsed = ParsePrizeLine(c.Line);
  ASSERT_TRUE(std::holds_alternative<Prize>(parsed));
  EXPECT_EQ(std::get<Prize>(parsed), c.Expected);
  EXPECT_EQ(ParsePrizeLine(FormatPrizeLine(c.Expected)), parsed);
}

INSTANTIATE_TEST_SUITE_P(Lines, PrizeLineTest, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PrizeLine, IsFormattedWithAFourthFieldOnlyWhenNotEveryone) {
  EXPECT_EQ(FormatPrizeLine({"三等奖", 30, 10, ""}), "三等奖|30|10");
  EXPECT_EQ(FormatPrizeLine({"特别奖", 2, 2, "技术部 市场部"}), "特别奖|2|2|技术部 市场部");
}

TEST(PrizeLine, ABadLineSaysWhy) {
  const struct {
    std::string Line;
    PrizeProblem Problem;
  } cases[] = {
      {"三等奖|30", PrizeProblem::kWrongFieldCount},
      {"三等奖", PrizeProblem::kWrongFieldCount},
      {"", PrizeProblem::kWrongFieldCount},
      {"三等奖|30|10|技术部|x", PrizeProblem::kWrongFieldCount},
      {"三等奖|三十|10", PrizeProblem::kNotANumber},
      {"三等奖|30|", PrizeProblem::kNotANumber},
      {"三等奖|-3|1", PrizeProblem::kNotANumber},
      {"三等奖|+3|1", PrizeProblem::kNotANumber},
      {"三等奖|3.5|1", PrizeProblem::kNotANumber},
      {"三等奖|3 0|10", PrizeProblem::kNotANumber},
      {"|30|10", PrizeProblem::kEmptyName},
      {"  |30|10", PrizeProblem::kEmptyName},
      {"三等奖|0|1", PrizeProblem::kTotalOutOfRange},
      {"三等奖|1001|1", PrizeProblem::kTotalOutOfRange},
      {"三等奖|99999999999999999999|1", PrizeProblem::kTotalOutOfRange},
      {"三等奖|30|0", PrizeProblem::kPerDrawOutOfRange},
      {"三等奖|300|51", PrizeProblem::kPerDrawOutOfRange},
      {"三等\x01奖|30|10", PrizeProblem::kControlCharacter},
      {"三等奖|30|10|技术\t部", PrizeProblem::kControlCharacter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    const std::variant<Prize, PrizeProblem> parsed = ParsePrizeLine(c.Line);
    ASSERT_TRUE(std::holds_alternative<PrizeProblem>(parsed));
    EXPECT_EQ(std::get<PrizeProblem>(parsed), c.Problem);
  }
}

// --- Checks --------------------------------------------------------------------------------

TEST(PrizeChecks, APrizeIsRefusedForTheFirstThingWrong) {
  const struct {
    const char* Name;
    Prize Checked;
    std::optional<PrizeProblem> Problem;
  } cases[] = {
      {"Good", {"三等奖", 30, 10, ""}, std::nullopt},
      {"GoodWithRule", {"特别奖", 2, 2, "技术部 -总经办"}, std::nullopt},
      {"PerDrawEqualToTotal", {"特等奖", 1, 1, ""}, std::nullopt},
      {"EmptyName", {"", 1, 1, ""}, PrizeProblem::kEmptyName},
      {"BlankName", {"  ", 1, 1, ""}, PrizeProblem::kEmptyName},
      {"BarInName", {"一|二", 1, 1, ""}, PrizeProblem::kBarInName},
      {"BarInRule", {"一等奖", 1, 1, "技术部|市场部"}, PrizeProblem::kBarInEligibility},
      {"LineBreakInName", {"一等\n奖", 1, 1, ""}, PrizeProblem::kControlCharacter},
      {"LineBreakInRule", {"一等奖", 1, 1, "技术部\r\n"}, PrizeProblem::kControlCharacter},
      {"NoWinners", {"一等奖", 0, 1, ""}, PrizeProblem::kTotalOutOfRange},
      {"TooManyWinners", {"一等奖", 1001, 1, ""}, PrizeProblem::kTotalOutOfRange},
      {"NoneAPress", {"一等奖", 10, 0, ""}, PrizeProblem::kPerDrawOutOfRange},
      {"TooManyAPress", {"一等奖", 100, 51, ""}, PrizeProblem::kPerDrawOutOfRange},
      {"MoreAPressThanInAll", {"一等奖", 3, 5, ""}, PrizeProblem::kPerDrawAboveTotal},
#ifdef _WIN32
      // Outside code page 936.
      {"NameNotHeld", {"명단", 1, 1, ""}, PrizeProblem::kNameNotHeld},
      {"RuleNotHeld", {"一等奖", 1, 1, "\U0001F389"}, PrizeProblem::kEligibilityNotHeld},
#else
      {"HangulIsHeld", {"명단", 1, 1, "\U0001F389"}, std::nullopt},
#endif
      {"NotUtf8", {"\xB3\xE9", 1, 1, ""}, PrizeProblem::kNameNotHeld},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(WhyPrizeRefused(c.Checked), c.Problem);
  }
}

TEST(PrizeChecks, APlanIsRefusedAtItsFirstBadPrize) {
  const Prize third{"三等奖", 30, 10, ""};
  const Prize second{"二等奖", 10, 5, ""};
  EXPECT_EQ(WhyPlanRefused({}), std::nullopt);
  EXPECT_EQ(WhyPlanRefused({third, second}), std::nullopt);

  std::optional<PlanProblem> problem = WhyPlanRefused({third, second, {"三等奖", 5, 1, ""}});
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->Index, 2u);
  EXPECT_EQ(problem->Problem, PrizeProblem::kRepeatedName);

  problem = WhyPlanRefused({third, {"", 1, 1, ""}, {"一|", 1, 1, ""}});
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->Index, 1u);
  EXPECT_EQ(problem->Problem, PrizeProblem::kEmptyName);

  PrizePlan many;
  for (std::size_t i = 0; i <= kMostPrizes; ++i) many.push_back({std::to_string(i), 1, 1, ""});
  problem = WhyPlanRefused(many);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->Index, kMostPrizes);
  EXPECT_EQ(problem->Problem, PrizeProblem::kTooManyPrizes);
  many.pop_back();
  EXPECT_EQ(WhyPlanRefused(many), std::nullopt);
}

// --- The section ---------------------------------------------------------------------------

std::string IniText(const std::string& utf8) { return IniTextFromUtf8(utf8).value(); }

TEST(PrizeSection, IsReadInTheOrderOfTheKeyNumbersAcrossGaps) {
  const LoadedPrizePlan loaded = PrizePlanFromSection({
      {"Prize10", IniText("一等奖|3|1")},
      {"Prize2", IniText("二等奖|10|5")},
      {"Title", "年会"},  // another key of the section is no prize, and no fault
      {"prize1", IniText("三等奖|30|10")},
      {"Prize", "x|1|1"},
      {"PrizeA", "x|1|1"},
      {"Prize12", IniText("特别奖|2|2|技术部 市场部")},
  });
  const PrizePlan expected = {{"三等奖", 30, 10, ""},
                              {"二等奖", 10, 5, ""},
                              {"一等奖", 3, 1, ""},
                              {"特别奖", 2, 2, "技术部 市场部"}};
  EXPECT_EQ(loaded.Plan, expected);
  EXPECT_TRUE(loaded.Skipped.empty());
}

TEST(PrizeSection, BadLinesAreSkippedAndReported) {
  const LoadedPrizePlan loaded = PrizePlanFromSection({
      {"Prize1", IniText("三等奖|30|10")},
      {"Prize2", IniText("二等奖|十|5")},
      {"Prize3", IniText("三等奖|5|1")},
      {"Prize03", IniText("四等奖|5|1")},
      {"Prize4", "\x81"},  // a lead byte without its trail: no text in either encoding
      {"Prize5", IniText("一等奖|3")},
      {"Prize6", IniText("一等奖|3|1")},
  });
  EXPECT_EQ(loaded.Plan, (PrizePlan{{"三等奖", 30, 10, ""}, {"一等奖", 3, 1, ""}}));
  ASSERT_EQ(loaded.Skipped.size(), 5u);
  const struct {
    const char* Key;
    std::string Text;
    PrizeProblem Problem;
  } expected[] = {
      {"Prize2", "二等奖|十|5", PrizeProblem::kNotANumber},
      {"Prize3", "三等奖|5|1", PrizeProblem::kRepeatedName},
      {"Prize03", "四等奖|5|1", PrizeProblem::kRepeatedKey},
      {"Prize4", "", PrizeProblem::kNotText},
      {"Prize5", "一等奖|3", PrizeProblem::kWrongFieldCount},
  };
  for (std::size_t i = 0; i < loaded.Skipped.size(); ++i) {
    SCOPED_TRACE(expected[i].Key);
    EXPECT_EQ(loaded.Skipped[i].Key, expected[i].Key);
    EXPECT_EQ(loaded.Skipped[i].Text, expected[i].Text);
    EXPECT_EQ(loaded.Skipped[i].Problem, expected[i].Problem);
  }
}

TEST(PrizeSection, PrizesBeyondTheMostAreSkipped) {
  std::vector<ProfileKeyValue> keys;
  for (std::size_t i = 1; i <= kMostPrizes + 2; ++i)
    keys.push_back({"Prize" + std::to_string(i), std::to_string(i) + "|1|1"});
  const LoadedPrizePlan loaded = PrizePlanFromSection(keys);
  EXPECT_EQ(loaded.Plan.size(), kMostPrizes);
  ASSERT_EQ(loaded.Skipped.size(), 2u);
  EXPECT_EQ(loaded.Skipped[0].Key, "Prize" + std::to_string(kMostPrizes + 1));
  EXPECT_EQ(loaded.Skipped[0].Problem, PrizeProblem::kTooManyPrizes);
}

// A damaged or hostile file: one line of sixteen megabytes of '|' once took 322 MB to split
// and put all of itself in the notice. It is refused by its length, and the notice keeps
// only its start.
TEST(PrizeSection, HugeLinesAreRefusedByTheirLengthAndKeepOnlyTheirStart) {
  const std::string bars(std::size_t{16} << 20, '|');
  const std::string file =
      "[Prizes]\r\nPrize1=" + bars + "\r\nPrize2=" + std::string(kMostPrizeLineBytes - 20, '|') +
      "\r\nPrize3=" + std::string(kMostSkippedTextBytes + 1, 'x') + "|0|1\r\n" +
      "Prize4=" + IniText(std::string(kMostSkippedTextBytes - 1, 'x') + "奖|1|1|") +
      std::string(kMostPrizeLineBytes, 'y') + "\r\nPrize5=三等奖|3|1\r\n";
  const LoadedPrizePlan loaded = PrizePlanFromSection(ReadProfileSectionFrom(file, "Prizes"));
  EXPECT_EQ(loaded.Plan, (PrizePlan{{"三等奖", 3, 1, ""}}));
  ASSERT_EQ(loaded.Skipped.size(), 4u);
  const struct {
    PrizeProblem Problem;
    bool Cut;
  } expected[] = {{PrizeProblem::kLineTooLong, true},
                  {PrizeProblem::kWrongFieldCount, true},
                  {PrizeProblem::kTotalOutOfRange, true},
                  {PrizeProblem::kLineTooLong, true}};
  for (std::size_t i = 0; i < loaded.Skipped.size(); ++i) {
    const SkippedPrizeLine& line = loaded.Skipped[i];
    SCOPED_TRACE(line.Key);
    EXPECT_LE(line.Text.size(), kMostSkippedTextBytes);
    EXPECT_EQ(line.Problem, expected[i].Problem);
    EXPECT_EQ(line.TextCut, expected[i].Cut);
    EXPECT_TRUE(IsValidUtf8(line.Text));  // never cut inside a character
  }
  EXPECT_EQ(loaded.Skipped[0].Text, std::string(kMostSkippedTextBytes, '|'));
}

TEST(PrizeLine, AFifthFieldEndsTheSplitting) {
  EXPECT_EQ(ParsePrizeLine(std::string(kMostPrizeLineBytes, '|')),
            (std::variant<Prize, PrizeProblem>(PrizeProblem::kWrongFieldCount)));
  EXPECT_EQ(ParsePrizeLine(std::string(kMostPrizeLineBytes + 1, '|')),
            (std::variant<Prize, PrizeProblem>(PrizeProblem::kLineTooLong)));
  EXPECT_EQ(ParsePrizeLine("一等奖|1|1|技术部|x"),
            (std::variant<Prize, PrizeProblem>(PrizeProblem::kWrongFieldCount)));
}

TEST(PrizeSection, IsMadeOneNumberedKeyAPrizeAndReadsBack) {
  const PrizePlan plan = {{"三等奖", 30, 10, ""},
                          {"特别奖", 2, 2, "技术部 市场部"},
                          {"\"引号\"奖", 1, 1, "'x'"},  // reading takes off a pair of quotes
                          {"'Lucky", 5, 5, "-Boss'"}};
  const std::vector<ProfileKeyValue> keys = SectionFromPrizePlan(plan);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], (ProfileKeyValue{"Prize1", IniText("三等奖|30|10")}));
  EXPECT_EQ(keys[1], (ProfileKeyValue{"Prize2", IniText("特别奖|2|2|技术部 市场部")}));
  EXPECT_EQ(keys[3].Value, "\"'Lucky|5|5|-Boss'\"");

  // Through the file's own reading, which trims and unquotes.
  std::string file;
  for (const ProfileKeyValue& key : keys)
    file = WriteProfileStringTo(file, kPrizesSection, key.Key, key.Value);
  const LoadedPrizePlan loaded = PrizePlanFromSection(ReadProfileSectionFrom(file, "Prizes"));
  EXPECT_EQ(loaded.Plan, plan);
  EXPECT_TRUE(loaded.Skipped.empty());
}

TEST(PrizeSection, ARefusedPlanIsNotMade) {
  EXPECT_THROW(SectionFromPrizePlan({{"一|二", 1, 1, ""}}), std::invalid_argument);
  EXPECT_TRUE(SectionFromPrizePlan({}).empty());
}

// --- Who takes part ------------------------------------------------------------------------

TEST(Eligibility, TheRuleMatchesRemarksAsATable) {
  const struct {
    const char* Remark;
    const char* Rule;
    bool Eligible;
  } cases[] = {
      {"技术部", "", true},
      {"", "", true},
      {"技术部", "   ", true},
      {"技术部", "技术部 市场部", true},
      {"市场部", "技术部 市场部", true},
      {"财务部", "技术部 市场部", false},
      {"", "技术部", false},
      {"北京技术部二组", "技术部", true},  // contains
      {"技术", "技术部", false},
      {"总经办", "-总经办", false},
      {"总经办秘书", "-总经办", false},
      {"技术部", "-总经办", true},
      {"", "-总经办", true},
      {"技术部", "技术部 -实习", true},
      {"技术部实习", "技术部 -实习", false},
      {"市场部实习", "技术部 -实习", false},
      {"市场部", "技术部 -实习", false},
      {"总经办", "-总经办 -董事会", false},
      {"董事会", "-总经办 -董事会", false},
      {"技术部", "-总经办 -董事会", true},
      {"技术部", "技术部\u3000市场部", true},  // the ideographic space
      {"市场部", "技术部\u3000市场部", true},  // separates words too
      {"技术部", "技术部\u3000\u3000 市场部", true},
      {"总经办", "\uFF0D总经办", false},  // the full-width minus
      {"技术部", "\uFF0D总经办", true},
      {"技术部", "技术部\t市场部", true},  // a TAB separates words
      {"市场部实习", "市场部 \uFF0D实习", false},
      {"Boss Office", "\uFF0Dboss", false},
      {"IT Dept", "it", true},  // ASCII letters without case
      {"it dept", "IT", true},
      {"HR", "-hr", false},
      {"Ｉｔ", "it", false},  // full-width letters do not fold
      {"技术部", "-", true},  // a lone sign is no word
      {"技术部", "- 技术部", true},
      {"Sales-1", "sales-1", true},  // a minus inside a word is the word's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Remark) + " / " + c.Rule);
    EXPECT_EQ(EligibleFor(c.Remark, c.Rule), c.Eligible);
  }
}

// The one reading of a rule that the draw, the plaque and the stage's notice share.
TEST(Eligibility, TheRuleIsSplitIntoWordsAsTyped) {
  const struct {
    const char* Rule;
    EligibilityWords Words;
  } cases[] = {
      {"", {}},
      {" \t\u3000 ", {}},
      {"技术部 市场部", {{"技术部", "市场部"}, {}}},
      {"技术部\t市场部\u3000IT", {{"技术部", "市场部", "IT"}, {}}},
      {"-总经办", {{}, {"总经办"}}},
      {"\uFF0D总经办", {{}, {"总经办"}}},  // the full-width minus of a Chinese input method
      {"\uFF0D总经办\u3000-董事会", {{}, {"总经办", "董事会"}}},
      {"技术部 -实习 \uFF0DBoss", {{"技术部"}, {"实习", "Boss"}}},  // case kept for showing
      {"- \uFF0D", {}},                                             // lone signs are no words
      {"Sales-1 --x", {{"Sales-1"}, {"-x"}}},  // only the first sign is the word's sign
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rule);
    EXPECT_EQ(SplitEligibility(c.Rule), c.Words);
  }
}

TEST(Eligibility, TheParsedRuleSaysWhetherItIsEveryone) {
  EXPECT_TRUE(ParseEligibility("").Everyone());
  EXPECT_TRUE(ParseEligibility(" \u3000 - ").Everyone());
  const EligibilityRule rule = ParseEligibility("IT 市场部 -Boss");
  EXPECT_FALSE(rule.Everyone());
  EXPECT_EQ(rule.AnyOf, (std::vector<std::string>{"it", "市场部"}));
  EXPECT_EQ(rule.NoneOf, (std::vector<std::string>{"boss"}));
}

}  // namespace
}  // namespace tovrani
