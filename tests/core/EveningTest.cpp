// The evening's state without a window: winners written at once, kept in memory while the
// record cannot take them, and kept out of the next draw either way.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/Evening.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

WinnerRow Row(const std::string& name, const std::string& remark = "") {
  return {"2026-12-31 20:31:05", "三等奖", name, remark, "名单.txt"};
}

std::string Same(const std::string& bytes) { return bytes; }

class EveningTest : public ::testing::Test {
 protected:
  void SetUp() override { evening_.SetRecord(temp_.Path() / kWinnersRecordName); }
  TempFolder temp_{"tovrani-evening"};
  Evening evening_;
};

TEST_F(EveningTest, AWinnerIsInTheRecordAtOnce) {
  EXPECT_TRUE(evening_.AddWinner(Row("林晓", "市场部")));
  EXPECT_TRUE(evening_.Waiting().empty());
  EXPECT_EQ(ReadWinners(evening_.Record()), std::vector<WinnerRow>{Row("林晓", "市场部")});
}

TEST_F(EveningTest, WinnersWaitWhileTheRecordCannotBeWrittenAndGoInOrderAfterwards) {
  fs::create_directory(evening_.Record());  // in the way of the file
  EXPECT_FALSE(evening_.AddWinner(Row("林晓")));
  EXPECT_FALSE(evening_.AddWinner(Row("王芳")));
  EXPECT_EQ(evening_.Waiting(), (std::vector<WinnerRow>{Row("林晓"), Row("王芳")}));
  EXPECT_EQ(evening_.WaitReason(), EISDIR);

  fs::remove(evening_.Record());
  EXPECT_TRUE(evening_.AddWinner(Row("周雨桐")));
  EXPECT_TRUE(evening_.Waiting().empty());
  EXPECT_EQ(evening_.WaitReason(), 0);
  EXPECT_EQ(ReadWinners(evening_.Record()),
            (std::vector<WinnerRow>{Row("林晓"), Row("王芳"), Row("周雨桐")}));
}

TEST_F(EveningTest, WinnersInTheRecordAndWinnersWaitingAreBothKeptOut) {
  ASSERT_TRUE(evening_.AddWinner(Row("林晓", "市场部")));
  fs::path record = evening_.Record();
  fs::rename(record, temp_.Path() / "aside.csv");
  fs::create_directory(record);
  ASSERT_FALSE(evening_.AddWinner(Row("Tom", "Sales")));
  fs::remove(record);
  fs::rename(temp_.Path() / "aside.csv", record);

  EntryPool pool;
  pool.Entries = {{"林晓", "市场部"}, {"王芳", ""}, {"TOM", "sales"}, {"林晓", "技术部"}};
  pool.Drawn.assign(pool.Entries.size(), false);
  pool.Encoding = TextEncoding::Utf8;
  EXPECT_EQ(evening_.MarkWinners(pool, Same), 2u);
  EXPECT_EQ(pool.Drawn, (std::vector<bool>{true, false, true, false}));
}

TEST_F(EveningTest, ABatchWaitsWholeAndGoesInWithTheNext) {
  fs::create_directory(evening_.Record());
  EXPECT_FALSE(evening_.AddWinners({Row("林晓"), Row("王芳"), Row("周雨桐")}));
  EXPECT_EQ(evening_.Waiting().size(), 3u);
  fs::remove(evening_.Record());
  EXPECT_TRUE(evening_.AddWinners({Row("李雷"), Row("韩梅梅")}));
  EXPECT_TRUE(evening_.Waiting().empty());
  EXPECT_EQ(ReadWinners(evening_.Record()),
            (std::vector<WinnerRow>{Row("林晓"), Row("王芳"), Row("周雨桐"), Row("李雷"),
                                    Row("韩梅梅")}));
}

// The plan goes on where it was after a restart: progress is counted from the record (and
// from winners still waiting), and a void takes its winner's row back.
TEST_F(EveningTest, WinnersByPrizeCountsTheRecordAndTheWaitingWithoutVoids) {
  WinnerRow second = Row("赵六");
  second.Prize = "二等奖";
  WinnerRow voided = Row("钱七");
  voided.Note = kAbsentNote;
  ASSERT_TRUE(evening_.AddWinners({Row("林晓"), Row("王芳"), Row("钱七"), voided, second}));

  Evening restarted;
  restarted.SetRecord(evening_.Record());
  EXPECT_EQ(restarted.WinnersByPrize(),
            (std::map<std::string, std::size_t>{{"三等奖", 2}, {"二等奖", 1}}));

  fs::rename(evening_.Record(), temp_.Path() / "aside.csv");
  fs::create_directory(evening_.Record());
  ASSERT_FALSE(restarted.AddWinner(Row("孙八")));
  fs::remove(evening_.Record());
  fs::rename(temp_.Path() / "aside.csv", evening_.Record());
  EXPECT_EQ(restarted.WinnersByPrize(),
            (std::map<std::string, std::size_t>{{"三等奖", 3}, {"二等奖", 1}}));

  Evening fresh;
  fresh.SetRecord(temp_.Path() / "missing.csv");
  EXPECT_TRUE(fresh.WinnersByPrize().empty());
}

}  // namespace
}  // namespace tovrani
