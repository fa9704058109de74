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

TEST(LetInByBoth, EmptyIsEveryoneAndOtherwiseBothMustLetIn) {
  using Flags = std::vector<bool>;
  const struct {
    Flags One, Other, Expected;
  } cases[] = {
      {{}, {}, {}},
      {{}, {true, false}, {true, false}},
      {{false, true}, {}, {false, true}},
      {{true, true, false}, {true, false, true}, {true, false, false}},
      {{true, true}, {true}, {true, false}},  // a flag missing lets nobody in
  };
  for (const auto& c : cases) EXPECT_EQ(LetInByBoth(c.One, c.Other), c.Expected);
}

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
  restarted.ReadRecord();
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
  fresh.ReadRecord();  // a record that is not there is a new evening
  EXPECT_TRUE(fresh.WinnersByPrize().empty());
}

TEST(StandingWinners, AVoidTakesBackItsWinnersRowOnly) {
  WinnerRow voided = Row("王芳");
  voided.Note = kAbsentNote;
  WinnerRow otherPrize = Row("王芳");
  otherPrize.Prize = "一等奖";
  EXPECT_EQ(StandingWinners({Row("林晓"), otherPrize, Row("王芳"), voided, Row("周雨桐")}),
            (std::vector<WinnerRow>{Row("林晓"), otherPrize, Row("周雨桐")}));
  EXPECT_TRUE(StandingWinners({voided}).empty());
}

TEST_F(EveningTest, ARecordThatCannotBeReadIsSaidAndWhatWasKnownStays) {
  ASSERT_TRUE(evening_.AddWinners({Row("林晓"), Row("王芳")}));
  fs::rename(evening_.Record(), temp_.Path() / "aside.csv");
  fs::create_directory(evening_.Record());
  EXPECT_THROW(evening_.ReadRecord(), FileError);
  EXPECT_EQ(evening_.WinnersByPrize(), (std::map<std::string, std::size_t>{{"三等奖", 2}}));
}

// The operator's count of winners still waiting is of people: a void and the row of the
// winner it voids are one person.
TEST_F(EveningTest, WaitingPeopleCountsAVoidAndItsWinnerOnce) {
  fs::create_directory(evening_.Record());
  WinnerRow voided = Row("王芳");
  voided.Note = kAbsentNote;
  ASSERT_FALSE(evening_.AddWinners({Row("林晓"), Row("王芳"), Row("周雨桐")}));
  ASSERT_FALSE(evening_.AddWinners({voided, Row("李雷")}));
  EXPECT_EQ(evening_.Waiting().size(), 5u);
  EXPECT_EQ(evening_.WaitingPeople(), 4u);
}

TEST_F(EveningTest, ARowNamesThePrizeItIsGivenAndTheDrawsList) {
  evening_.SetDrawList("D:\\年会\\名单.txt", [](std::string_view bytes) {
    return std::string(bytes == "Lin" ? "林晓" : bytes);
  });
  EXPECT_EQ(evening_.RowOf({"Lin", "市场部"}, "一等奖", "2026-12-31 20:31:05", kAbsentNote),
            (WinnerRow{"2026-12-31 20:31:05", "一等奖", "林晓", "市场部", "D:\\年会\\名单.txt",
                       kAbsentNote}));
}

// With a plan, a prize's own winners (and voided absentees) never roll again for it, even
// when earlier winners take part: the record says who they are, after a restart too. Other
// prizes' winners may roll; without a plan only the eligibility counts.
TEST_F(EveningTest, APrizesOwnWinnersAreNotEligibleForItAgain) {
  WinnerRow second = Row("赵六", "技术部");
  second.Prize = "二等奖";
  WinnerRow voided = Row("钱七", "技术部");
  voided.Note = kAbsentNote;
  ASSERT_TRUE(evening_.AddWinners({Row("林晓", "市场部"), voided, second}));
  EntryPool pool;
  pool.Entries = {{"林晓", "市场部"},
                  {"钱七", "技术部"},
                  {"赵六", "技术部"},
                  {"王芳", "市场部"},
                  {"孙八", "总经办"}};
  pool.Drawn.assign(pool.Entries.size(), false);
  const PrizePlan plan = {{"三等奖", 10, 2, ""}, {"二等奖", 5, 1, "-总经办"}};
  auto same = [](std::string_view bytes) { return std::string(bytes); };

  Evening restarted;
  restarted.SetRecord(evening_.Record());
  restarted.ReadRecord();
  restarted.Run() = PrizeRun(plan, restarted.WinnersByPrize(), 0);
  EXPECT_EQ(restarted.EligibleFor(pool, plan[0], same),
            (std::vector<bool>{false, false, true, true, true}));
  EXPECT_EQ(restarted.EligibleFor(pool, plan[1], same),
            (std::vector<bool>{true, true, false, true, false}));

  restarted.Run() = PrizeRun();
  EXPECT_TRUE(restarted.EligibleFor(pool, {"三等奖", 1, 1, ""}, same).empty());
  EXPECT_EQ(restarted.EligibleFor(pool, {"三等奖", 1, 1, "市场部"}, same),
            (std::vector<bool>{true, false, false, true, false}));
}

// A winner on the roll of honour found in the pool: the same name twice is told apart by the
// draw on the screen, then by who was drawn, and a name the pool lacks is nobody.
TEST_F(EveningTest, AWinnersRowFindsItsEntryOfTheDrawOnTheStage) {
  EntryPool pool;
  pool.Entries = {{"王芳", "技术部"}, {"王芳", "技术部"}, {"李雷", ""}};
  pool.Drawn = {false, true, false};
  pool.Encoding = TextEncoding::Utf8;
  evening_.SetDrawList("名单.txt", [](std::string_view bytes) { return std::string(bytes); });
  EXPECT_EQ(evening_.EntryOf(pool, Row("王芳", "技术部")), 1) << "the one drawn";
  EXPECT_EQ(evening_.EntryOf(pool, Row("李雷")), 2) << "the only one";
  EXPECT_EQ(evening_.EntryOf(pool, Row("韩梅梅")), -1) << "nobody of that name";
  evening_.Last().Stopped({0}, "三等奖", 0);
  EXPECT_EQ(evening_.EntryOf(pool, Row("王芳", "技术部")), 0) << "the one on the screen";
  evening_.Last().Stopped({0}, "一等奖", 1);
  EXPECT_EQ(evening_.EntryOf(pool, Row("王芳", "技术部")), 1) << "a cell of another prize";
}

}  // namespace
}  // namespace tovrani
