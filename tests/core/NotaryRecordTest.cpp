// The record put back in step with the sealed log: which rows a record lacks, in the log's
// order, with the log's one form of a prize. tests/platform/NotaryRecordCrashTest.cpp runs
// the hall's checker over the records this makes after every stop of the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/NotaryRecord.h"

namespace tovrani {
namespace {

const std::vector<RecordEntrant> kEntrants = {{"张伟", "技术部"}, {"王芳", ""}, {"李娜", "市场部"}};
const char kTime[] = "2026-12-15 20:00:00";
const char kList[] = "名单.xlsx";

WinnerRow Won(const char* prize, std::size_t line) {
  return {kTime, prize, kEntrants[line].first, kEntrants[line].second, kList, ""};
}
WinnerRow Voided(const char* prize, std::size_t line) {
  WinnerRow row = Won(prize, line);
  row.Note = kAbsentNote;
  return row;
}

// 三等奖 to 张伟 and 王芳, 张伟 voided, 李娜 drawn again; then a prize typed with '|'.
const std::vector<LoggedStep> kLog = {{false, "三等奖", {0, 1}},
                                      {true, "三等奖", {0}},
                                      {false, "三等奖", {2}},
                                      {false, "特 别奖", {0}}};

TEST(NotaryRecordTest, TheRecordGetsWhatItLacksInTheLogsOrder) {
  const std::vector<WinnerRow> all = {Won("三等奖", 0), Won("三等奖", 1), Voided("三等奖", 0),
                                      Won("三等奖", 2), Won("特 别奖", 0)};
  struct Case {
    const char* what;
    std::vector<WinnerRow> record;
    std::vector<WinnerRow> missing;
    std::size_t winners, voids;
  };
  const Case cases[] = {
      {"nothing written (all waited)", {}, all, 4, 1},
      {"after the first event's rows", {all[0], all[1]}, {all[2], all[3], all[4]}, 2, 1},
      {"after the void row", {all[0], all[1], all[2]}, {all[3], all[4]}, 2, 0},
      {"everything written", all, {}, 0, 0},
      {"the prize as typed, with '|'",
       {all[0], all[1], all[2], all[3], Won("特|别奖", 0)},
       {},
       0,
       0},
      {"a row of another prize does not count",
       {all[0], all[1], all[2], all[3], Won("一等奖", 0)},
       {all[4]},
       1,
       0},
      {"a winner's row is no void row", {all[0], all[1], all[0]}, {all[2], all[3], all[4]}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordCatchUp catchUp = RowsMissingFromRecord(kLog, kEntrants, c.record, kTime, kList);
    EXPECT_EQ(catchUp.Rows, c.missing);
    EXPECT_EQ(catchUp.Winners, c.winners);
    EXPECT_EQ(catchUp.Voids, c.voids);
  }
}

TEST(NotaryRecordTest, LogPrizeMakesOneLineOfAPrize) {
  EXPECT_EQ(LogPrize("a|b\tc\r\nd"), "a b c  d");
  EXPECT_EQ(LogPrize("一等奖"), "一等奖");
}

TEST(NotaryRecordTest, ALineOutsideTheEntrantsGivesNoRow) {
  const RecordCatchUp catchUp =
      RowsMissingFromRecord({{false, "三等奖", {7, 1}}}, kEntrants, {}, kTime, kList);
  EXPECT_EQ(catchUp.Rows, std::vector<WinnerRow>{Won("三等奖", 1)});
}

}  // namespace
}  // namespace tovrani
