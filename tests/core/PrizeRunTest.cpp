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
  run.Voided();  // one of them was not in the room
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
