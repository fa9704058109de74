// The pre-show check's verdicts as a table: a list of six, a plan, the evening's rows so far
// and the rule about earlier winners, against what the organiser must hear before the show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PreShowCheck.h"

namespace tovrani {
namespace {

const std::vector<Entry> kList = {{"张三", "技术部"}, {"李四", "技术部"}, {"王五", "市场部"},
                                  {"赵六", "市场部"}, {"孙七", "总经办"}, {"Amy", "R&D Lab"}};

WinnerRow Won(const std::string& name, const std::string& remark, const std::string& prize,
              const std::string& note = {}) {
  return {"2026-12-31 20:31:05", prize, name, remark, "名单.txt", note};
}

struct PrizeCase {
  const char* Name;
  Prize Checked;
  std::vector<WinnerRow> Rows;
  bool OnePrizePerPerson;
  PrizeVerdict Verdict;
  std::size_t Matching;
  std::size_t StillIn;
  std::size_t PlacesLeft;
  std::vector<std::string> WordsNobodyHas;
};

void PrintTo(const PrizeCase& c, std::ostream* out) { *out << c.Name; }

class PreShowPrizeTest : public ::testing::TestWithParam<PrizeCase> {};

TEST_P(PreShowPrizeTest, GivesTheVerdictAndTheCountsBehindIt) {
  const PrizeCase& c = GetParam();
  const PlanStanding standing = CheckPlan(kList, {c.Checked}, c.Rows, c.OnePrizePerPerson);
  ASSERT_EQ(standing.Prizes.size(), 1u);
  const PrizeStanding& prize = standing.Prizes[0];
  EXPECT_EQ(prize.Verdict, c.Verdict);
  EXPECT_EQ(prize.Matching, c.Matching);
  EXPECT_EQ(prize.StillIn, c.StillIn);
  EXPECT_EQ(prize.PlacesLeft, c.PlacesLeft);
  EXPECT_EQ(prize.Places, static_cast<std::size_t>(c.Checked.Total));
  EXPECT_EQ(prize.WordsNobodyHas, c.WordsNobodyHas);
  EXPECT_EQ(standing.Problem(), prize.Problem());
}

INSTANTIATE_TEST_SUITE_P(
    Prizes, PreShowPrizeTest,
    ::testing::Values(PrizeCase{"EveryoneFitsThePlaces",
                                {"三等奖", 6, 2, ""},
                                {},
                                true,
                                PrizeVerdict::kFine,
                                6,
                                6,
                                6,
                                {}},
                      PrizeCase{"ATypoMatchesNobody",
                                {"特别奖", 1, 1, "研发部"},
                                {},
                                true,
                                PrizeVerdict::kNobodyMatches,
                                0,
                                0,
                                1,
                                {"研发部"}},
                      PrizeCase{"OneGoodWordAndATypoNamesOnlyTheTypo",
                                {"特别奖", 2, 1, "技术部 研发部"},
                                {},
                                true,
                                PrizeVerdict::kFine,
                                2,
                                2,
                                2,
                                {"研发部"}},
                      PrizeCase{"FewerMatchThanPlaces",
                                {"特别奖", 3, 1, "市场部"},
                                {},
                                true,
                                PrizeVerdict::kTooFewMatch,
                                2,
                                2,
                                3,
                                {}},
                      PrizeCase{"MinusWordsThatKeepEveryoneOut",
                                {"特别奖", 1, 1, "-部 -办 -lab"},
                                {},
                                true,
                                PrizeVerdict::kNobodyMatches,
                                0,
                                0,
                                1,
                                {}},
                      PrizeCase{"LettersMatchWithoutCase",
                                {"特别奖", 1, 1, "r&d"},
                                {},
                                true,
                                PrizeVerdict::kFine,
                                1,
                                1,
                                1,
                                {}},
                      PrizeCase{"EarlierWinnersOfAnotherPrizeAreOutWithOnePrizePerPerson",
                                {"二等奖", 2, 1, "技术部"},
                                {Won("张三", "技术部", "三等奖")},
                                true,
                                PrizeVerdict::kTooFewStillIn,
                                2,
                                1,
                                2,
                                {}},
                      PrizeCase{"AndStayInWhenEarlierWinnersTakePart",
                                {"二等奖", 2, 1, "技术部"},
                                {Won("张三", "技术部", "三等奖")},
                                false,
                                PrizeVerdict::kFine,
                                2,
                                2,
                                2,
                                {}},
                      PrizeCase{"WinnersOfThePrizeItselfAreOutEitherWayAndTakeItsPlaces",
                                {"二等奖", 3, 1, "技术部 市场部"},
                                {Won("王五", "市场部", "二等奖")},
                                false,
                                PrizeVerdict::kFine,
                                4,
                                3,
                                2,
                                {}},
                      PrizeCase{"AVoidGivesThePlaceBackButKeepsTheAbsenteeOut",
                                {"二等奖", 2, 1, "市场部"},
                                {Won("王五", "市场部", "二等奖"),
                                 Won("王五", "市场部", "二等奖", "作废：未到场")},
                                false,
                                PrizeVerdict::kTooFewStillIn,
                                2,
                                1,
                                2,
                                {}},
                      PrizeCase{"APrizeAllDrawnIsNoProblem",
                                {"一等奖", 1, 1, "总经办"},
                                {Won("孙七", "总经办", "一等奖")},
                                true,
                                PrizeVerdict::kAllDrawn,
                                1,
                                0,
                                0,
                                {}}),
    [](const ::testing::TestParamInfo<PrizeCase>& info) { return std::string(info.param.Name); });

struct PlanCase {
  const char* Name;
  PrizePlan Plan;
  std::vector<WinnerRow> Rows;
  bool OnePrizePerPerson;
  std::size_t Places;
  std::size_t PlacesLeft;
  std::size_t StillIn;
  bool PlacesAboveList;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.Name; }

class PreShowPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PreShowPlanTest, WeighsThePlacesAgainstTheList) {
  const PlanCase& c = GetParam();
  const PlanStanding standing = CheckPlan(kList, c.Plan, c.Rows, c.OnePrizePerPerson);
  EXPECT_EQ(standing.Entrants, kList.size());
  EXPECT_EQ(standing.OnePrizePerPerson, c.OnePrizePerPerson);
  EXPECT_EQ(standing.Places, c.Places);
  EXPECT_EQ(standing.PlacesLeft, c.PlacesLeft);
  EXPECT_EQ(standing.StillIn, c.StillIn);
  EXPECT_EQ(standing.PlacesAboveList(), c.PlacesAboveList);
  EXPECT_EQ(standing.Problem(), c.PlacesAboveList);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, PreShowPlanTest,
    ::testing::Values(PlanCase{"PlacesWithinTheList",
                               {{"三等奖", 3, 1, ""}, {"二等奖", 2, 1, ""}},
                               {},
                               true,
                               5,
                               5,
                               6,
                               false},
                      PlanCase{"MorePlacesThanPeopleWithOnePrizePerPerson",
                               {{"三等奖", 4, 1, ""}, {"二等奖", 3, 1, ""}},
                               {},
                               true,
                               7,
                               7,
                               6,
                               true},
                      PlanCase{"MorePlacesThanPeopleIsFineWhenWinnersTakePartAgain",
                               {{"三等奖", 4, 1, ""}, {"二等奖", 3, 1, ""}},
                               {},
                               false,
                               7,
                               7,
                               6,
                               false},
                      PlanCase{"EarlierWinnersAreCountedOut",
                               {{"三等奖", 2, 1, ""}, {"二等奖", 4, 1, ""}},
                               {Won("张三", "技术部", "三等奖"), Won("李四", "技术部", "三等奖")},
                               true,
                               6,
                               4,
                               4,
                               false},
                      PlanCase{"NoPlan", {}, {}, false, 0, 0, 6, false}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tovrani
