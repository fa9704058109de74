// The roll of honour without a window: who is on it (voids and their replacements, the
// prize, this showing only), which prize L shows, and its pages as a table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/HonourRoll.h"

namespace tovrani {
namespace {

// Every win carries the same time, so the order of the rows alone tells who was drawn first.
WinnerRow Won(const std::string& prize, const std::string& name, const std::string& remark = "部") {
  return {"2026-12-31 20:31:05", prize, name, remark, "名单.txt"};
}
// A void is a further row and takes nothing out of the list: it repeats the prize, name and remark
// of the win and adds the note. Its time differs from the win's, so a void cannot be matched by
// time.
WinnerRow Voided(const std::string& prize, const std::string& name,
                 const std::string& remark = "部") {
  return {"2026-12-31 20:32:00", prize, name, remark, "名单.txt", kAbsentNote};
}

std::vector<std::string> NamesOf(const std::vector<WinnerRow>& rows) {
  std::vector<std::string> names;
  for (const WinnerRow& row : rows) names.push_back(row.Name);
  return names;
}

TEST(HonourWinnersTest, TheStandingWinnersOfThePrizeInTheOrderTheyWereDrawn) {
  const std::vector<WinnerRow> rows = {
      Won("三等奖", "林晓"),
      Won("二等奖", "王芳"),
      Won("三等奖", "周雨桐"),
      Won("三等奖", "张伟"),
      Voided("三等奖", "周雨桐"),
      Won("三等奖", "陈思远"),            // the replacement, drawn last
      Won("三等奖", "张伟", "另一个部"),  // a namesake with another remark stays
  };
  const struct {
    const char* Case;
    std::string Prize;
    // Counts rows of the whole list, other prizes and voids included. From 3 starts at the first
    // 张伟, so the void at row 4 finds no win of 周雨桐 to cancel; from 4 starts at that void and
    // leaves the two rows after it.
    std::size_t From;
    std::vector<std::string> Names;
  } cases[] = {
      {"the whole evening", "三等奖", 0, {"林晓", "张伟", "陈思远", "张伟"}},
      {"another prize", "二等奖", 0, {"王芳"}},
      {"a prize nobody won", "一等奖", 0, {}},
      {"this showing only", "三等奖", 3, {"张伟", "陈思远", "张伟"}},
      // The void of a winner drawn before this showing takes nobody of this showing off.
      {"a void in this showing of an earlier winner", "三等奖", 4, {"陈思远", "张伟"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    EXPECT_EQ(NamesOf(HonourWinners(rows, c.Prize, c.From)), c.Names);
  }
}

TEST(HonourWinnersTest, AWinnerVoidedTwiceAfterWinningTwiceIsOffBothTimes) {
  // Each void answers one win before it: row 1 cancels row 0 and row 4 cancels row 3, which leaves
  // 王芳 at row 2.
  const std::vector<WinnerRow> rows = {Won("幸运奖", "林晓"), Voided("幸运奖", "林晓"),
                                       Won("幸运奖", "王芳"), Won("幸运奖", "林晓"),
                                       Voided("幸运奖", "林晓")};
  EXPECT_EQ(NamesOf(HonourWinners(rows, "幸运奖")), std::vector<std::string>{"王芳"});
}

TEST(HonourPrizeForTest, ThePrizeOnTheScreenElseTheCurrentElseTheLatestOfThePlan) {
  // The order of the plan matters. With 二等奖 current but not yet drawn, the answer falls back to
  // 三等奖, the latest prize of the plan that has winners. 别的奖 has a winner but is not in the plan,
  // so it is not chosen.
  const PrizePlan plan = {{"三等奖", 30, 10, ""}, {"二等奖", 10, 5, ""}, {"一等奖", 3, 1, ""}};
  const std::vector<WinnerRow> rows = {Won("三等奖", "林晓"), Won("别的奖", "王芳")};
  const struct {
    const char* Case;
    std::map<std::string, std::size_t> Won;
    std::size_t Current;
    // The prize of the draw on the screen; empty when there is none. It goes before the current
    // prize: the first case has 二等奖 current and still expects 三等奖.
    std::string Shown;
    std::string Prize;
  } cases[] = {
      {"the draw on the screen", {{"三等奖", 1}}, 1, "三等奖", "三等奖"},
      {"the current prize with winners", {{"三等奖", 1}, {"二等奖", 2}}, 1, "", "二等奖"},
      {"the current prize just announced", {{"三等奖", 1}}, 1, "", "三等奖"},
      {"nothing drawn yet", {}, 0, "", "三等奖"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const PrizeRun run(plan, c.Won, c.Current);
    // The rows have to agree with the counts given to the run, so the case with no counts gets no
    // winner of a planned prize.
    const std::vector<WinnerRow> shownRows =
        c.Won.empty() ? std::vector<WinnerRow>{Won("别的奖", "王芳")} : rows;
    EXPECT_EQ(HonourPrizeFor(run, shownRows, c.Shown), c.Prize);
  }
  // A run without a plan has no prize to offer, even though the rows hold winners.
  EXPECT_EQ(HonourPrizeFor(PrizeRun(), rows, ""), "");
}

TEST(HonourRollTest, PagesAreEvenAndTurnedOnePastTheLastLeaves) {
  // The page count is winners over the most per page, rounded up, and the page size is winners
  // over pages, rounded up. For 130 winners at 60 that is 3 pages of up to 44: 44, 44 and 42, not
  // 60, 60 and 10. No winners still make one empty page, and a most of 0 counts as 1.
  const struct {
    std::size_t Winners, Most, Pages;
    std::vector<std::size_t> Sizes;  // of each page
  } cases[] = {
      {0, 60, 1, {0}},
      {1, 60, 1, {1}},
      {30, 60, 1, {30}},
      {60, 60, 1, {60}},
      {61, 60, 2, {31, 30}},
      {130, 60, 3, {44, 44, 42}},
      {180, 60, 3, {60, 60, 60}},
      {7, 0, 7, {1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Winners) + " winners, " + std::to_string(c.Most) + " a page");
    std::vector<WinnerRow> rows;
    for (std::size_t i = 0; i < c.Winners; ++i) rows.push_back(Won("三等奖", std::to_string(i)));
    HonourRoll roll;
    roll.Open(rows, "三等奖", 0, c.Most);
    EXPECT_EQ(roll.Pages(), c.Pages);
    std::vector<std::string> seen;
    for (std::size_t page = 0; page < c.Pages; ++page) {
      ASSERT_TRUE(roll.Shown());
      EXPECT_EQ(roll.Page(), page);
      const std::vector<WinnerRow> on = roll.PageWinners();
      EXPECT_EQ(on.size(), c.Sizes[page]);
      for (const WinnerRow& row : on) seen.push_back(row.Name);
      // Turn says whether a page is still shown, so it is true up to the last page and false on
      // leaving it.
      EXPECT_EQ(roll.Turn(), page + 1 < c.Pages);
    }
    EXPECT_FALSE(roll.Shown());
    EXPECT_TRUE(roll.PageWinners().empty());
    // Every winner once, in the order drawn.
    EXPECT_EQ(seen, NamesOf(rows));
  }
}

// Seven winners, three a page; each case a row of Tab (+1), Shift+Tab
// (-1), clicks and page turns, and the winner selected after it.
TEST(HonourRollTest, TabSelectsRoundThePageAndATurnSelectsNone) {
  std::vector<WinnerRow> rows;
  for (const char* name : {"甲", "乙", "丙", "丁", "戊", "己", "庚"})
    rows.push_back(Won("三等奖", name));
  constexpr int kTurn = 100;   // a draw key: the next page
  constexpr int kClick = 200;  // + the cell clicked
  const struct {
    const char* Case;
    std::vector<int> Steps;
    std::string Selected;  // empty: none
  } cases[] = {
      {"nothing yet", {}, ""},
      {"Tab starts at the first", {+1}, "甲"},
      {"Shift+Tab at the last", {-1}, "丙"},
      {"round the page", {+1, +1, +1, +1}, "甲"},
      {"and back", {+1, -1}, "丙"},
      {"a turn selects none", {+1, kTurn}, ""},
      {"Tab on the next page", {kTurn, +1, +1}, "戊"},
      {"a click", {kClick + 1}, "乙"},
      {"a click past the page's winners", {+1, kClick + 5}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    HonourRoll roll;
    roll.Open(rows, "三等奖", 0, 3);
    for (const int step : c.Steps) {
      // The turn is tested first; 200 and above is a click on cell step - 200, and what remains is
      // the +1 or -1 of Tab.
      if (step == kTurn) {
        roll.Turn();
      } else if (step >= kClick) {
        roll.Select(step - kClick);
      } else {
        roll.SelectNext(step);
      }
    }
    const std::optional<WinnerRow> selected = roll.SelectedWinner();
    EXPECT_EQ(selected ? selected->Name : std::string(), c.Selected);
    // The index and the winner must agree: negative exactly when no winner is selected, also after
    // a click on cell 5 of a page of three.
    EXPECT_EQ(roll.Selected() >= 0, !c.Selected.empty());
  }
  HonourRoll roll;
  roll.Open(rows, "三等奖", 0, 3);
  roll.SelectNext(+1);
  roll.Close();
  EXPECT_EQ(roll.Selected(), -1);
  EXPECT_FALSE(roll.SelectedWinner());
}

TEST(HonourRollTest, CloseLeavesAtOnce) {
  HonourRoll roll;
  // One winner a page leaves a second page to turn to, so the false from Turn below is due to
  // Close.
  roll.Open({Won("三等奖", "林晓"), Won("三等奖", "王芳")}, "三等奖", 0, 1);
  roll.Close();
  EXPECT_FALSE(roll.Shown());
  EXPECT_FALSE(roll.Turn());
}

}  // namespace
}  // namespace tovrani
