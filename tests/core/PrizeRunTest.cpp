// The evening's way through its plan of prizes: batches never larger than what is left,
// progress taken from the record's counts, and the prize that comes next.
#include <gtest/gtest.h>

#include "core/PrizeRun.h"

namespace tovrani {
namespace {

PrizePlan FourPrizes() {
  return {
      {"三等奖", 30, 10, ""}, {"二等奖", 10, 5, ""}, {"一等奖", 3, 3, ""}, {"特等奖", 1, 1, ""}};
}

TEST(PrizeRun, NoPlanDrawsOneNameAtATime) {
  const PrizeRun run;
  EXPECT_FALSE(run.HasPlan());
  EXPECT_EQ(run.NextBatch(), 1u);
  EXPECT_FALSE(run.CurrentDone());
  EXPECT_FALSE(run.NextUndone());
}

TEST(PrizeRun, BatchesNeverExceedWhatIsLeft) {
  struct Case {
    const char* Name;
    std::size_t Drawn;  // of 三等奖 (30, 10 a press)
    std::size_t Batch;
    std::size_t BatchesDrawn;
  } cases[] = {
      {"none yet", 0, 10, 0},   {"one batch", 10, 10, 1}, {"a batch and two", 12, 10, 2},
      {"three left", 27, 3, 3}, {"all drawn", 30, 0, 3},  {"more than planned", 34, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const PrizeRun run(FourPrizes(), {{"三等奖", c.Drawn}}, 0);
    EXPECT_EQ(run.NextBatch(), c.Batch);
    EXPECT_EQ(run.BatchesDrawn(), c.BatchesDrawn);
    EXPECT_EQ(run.CurrentDone(), c.Batch == 0);
    EXPECT_LE(run.Drawn(0), 30u);
  }
}

TEST(PrizeRun, GoesOnWhereTheRecordLeftOff) {
  PrizeRun run(FourPrizes(), {{"三等奖", 30}, {"二等奖", 5}, {"别的奖", 7}}, 1);
  EXPECT_EQ(run.Current().Name, "二等奖");
  EXPECT_EQ(run.Drawn(1), 5u);
  EXPECT_EQ(run.Left(1), 5u);
  run.Won(5);
  EXPECT_TRUE(run.CurrentDone());
  EXPECT_EQ(run.NextUndone(), 2u);
  run.Voided(1);  // one of them was not in the room
  EXPECT_FALSE(run.CurrentDone());
  EXPECT_EQ(run.NextBatch(), 1u);
}

TEST(PrizeRun, TheNextPrizeIsTheNextWithSomeLeftThenAnEarlierOne) {
  struct Case {
    const char* Name;
    std::map<std::string, std::size_t> Won;
    std::size_t Current;
    std::optional<std::size_t> Next;
  } cases[] = {
      {"the next in the plan", {{"三等奖", 30}}, 0, 1},
      {"past a prize that is done", {{"三等奖", 30}, {"二等奖", 10}}, 0, 2},
      {"back to one skipped earlier", {{"一等奖", 3}, {"特等奖", 1}}, 3, 0},
      {"the current one is not next",
       {{"二等奖", 10}, {"一等奖", 3}, {"特等奖", 1}},
       0,
       std::nullopt},
      {"everything drawn",
       {{"三等奖", 30}, {"二等奖", 10}, {"一等奖", 3}, {"特等奖", 1}},
       3,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PrizeRun(FourPrizes(), c.Won, c.Current).NextUndone(), c.Next);
  }
}

// A void counts against the voided winner's own prize, whichever prize is drawn now.
TEST(PrizeRun, AVoidTakesBackAWinnerOfItsOwnPrize) {
  PrizeRun run(FourPrizes(), {{"三等奖", 30}, {"二等奖", 2}}, 1);
  run.Voided(0);
  EXPECT_EQ(run.Drawn(0), 29u);
  EXPECT_EQ(run.Drawn(1), 2u);
  run.Voided(9);  // past the plan: nothing
  EXPECT_EQ(run.Drawn(1), 2u);
}

// A prize with nobody it lets in left is done for the flow: the next press goes on to the
// next prize, and the flow never comes back to it.
TEST(PrizeRun, APrizeWithNobodyEligibleLeftGivesWayToTheNext) {
  PrizeRun run(FourPrizes(), {{"三等奖", 30}}, 1);
  EXPECT_FALSE(run.CurrentClosed());
  run.NoneEligibleLeft();
  EXPECT_TRUE(run.CurrentClosed());
  EXPECT_FALSE(run.CurrentDone());  // its winners are still not all drawn
  EXPECT_EQ(run.NextUndone(), 2u);
  run.MoveTo(2);
  run.Won(3);
  run.MoveTo(3);
  run.Won(1);
  EXPECT_EQ(run.NextUndone(), std::nullopt);
}

TEST(PrizeToDraw, TheChosenPrizeWhileSomeIsLeftElseTheNextWithSomeLeft) {
  struct Case {
    const char* Name;
    std::map<std::string, std::size_t> Won;
    std::string Chosen;
    std::size_t Prize;
  } cases[] = {
      {"the chosen one", {}, "一等奖", 2},
      {"a chosen one all drawn gives way", {{"二等奖", 10}}, "二等奖", 2},
      {"round to an earlier one", {{"特等奖", 1}, {"一等奖", 3}}, "一等奖", 0},
      {"a name not in the plan", {}, "四等奖", 0},
      {"a name not in the plan, the first drawn", {{"三等奖", 30}}, "", 1},
      {"all drawn stays",
       {{"三等奖", 30}, {"二等奖", 10}, {"一等奖", 3}, {"特等奖", 1}},
       "一等奖",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PrizeToDraw(FourPrizes(), c.Won, c.Chosen), c.Prize);
  }
}

TEST(PrizeRun, AnIndexPastThePlanStartsAtTheFirst) {
  PrizeRun run(FourPrizes(), {}, 9);
  EXPECT_EQ(run.CurrentIndex(), 0u);
  run.MoveTo(12);
  EXPECT_EQ(run.CurrentIndex(), 0u);
  run.MoveTo(3);
  EXPECT_EQ(run.Current().Name, "特等奖");
}

}  // namespace
}  // namespace tovrani
