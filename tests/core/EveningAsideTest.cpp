// 新的一场 as one step: the winners record, the check-in record and the 公证 folder put aside
// together or not at all, whichever of them cannot be moved; and a step cut short by a stop
// of the program, finished at the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/EveningAside.h"
#include "tests/FileBytes.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

class EveningAsideTest : public ::testing::Test {
 protected:
  EveningAsideTest() : temp_("aside") {
    WriteBytes(Record(), "winners");
    WriteBytes(CheckIns(), "check-ins");
    fs::create_directory(Notary());
    WriteBytes(Notary() / "log.txt", "log");
  }

  fs::path Record() const { return temp_.Path() / fs::path(u8"中奖记录.csv"); }
  fs::path CheckIns() const { return temp_.Path() / fs::path(u8"签到记录.csv"); }
  fs::path Notary() const { return temp_.Path() / fs::path(u8"公证"); }
  fs::path Journal() const { return temp_.Path() / fs::path(kAsideJournalName); }

  std::vector<AsideWish> Wishes() const {
    return {{AsideItem::kWinnersRecord, Record(), "中奖记录-20261215-203000.csv"},
            {AsideItem::kCheckInRecord, CheckIns(), "签到记录-20261215-203000.csv"},
            {AsideItem::kNotaryFolder, Notary(), "公证-20261215-203000"}};
  }

  // Each item where the evening keeps it, with what it held, and nothing at its name aside.
  void ExpectInPlace(const std::vector<AsideMove>& moves) const {
    EXPECT_EQ(ReadBytes(Record()), "winners");
    EXPECT_EQ(ReadBytes(CheckIns()), "check-ins");
    EXPECT_EQ(ReadBytes(Notary() / "log.txt"), "log");
    for (const AsideMove& move : moves) EXPECT_FALSE(fs::exists(move.To / "log.txt"));
  }
  void ExpectAside(const std::vector<AsideMove>& moves) const {
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_FALSE(fs::exists(Record()));
    EXPECT_FALSE(fs::exists(CheckIns()));
    EXPECT_FALSE(fs::exists(Notary()));
    EXPECT_EQ(ReadBytes(moves[0].To), "winners");
    EXPECT_EQ(ReadBytes(moves[1].To), "check-ins");
    EXPECT_EQ(ReadBytes(moves[2].To / "log.txt"), "log");
    EXPECT_FALSE(fs::exists(Journal()));
  }

  TempFolder temp_;
};

TEST_F(EveningAsideTest, EverythingGoesAsideUnderItsTime) {
  const std::vector<AsideMove> moves = PlanAside(Wishes());
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0].To, temp_.Path() / fs::path(u8"中奖记录-20261215-203000.csv"));
  EXPECT_EQ(moves[1].To, temp_.Path() / fs::path(u8"签到记录-20261215-203000.csv"));
  EXPECT_EQ(moves[2].To, temp_.Path() / fs::path(u8"公证-20261215-203000"));
  PutAside(Journal(), moves);
  ExpectAside(moves);
}

TEST_F(EveningAsideTest, OnlyWhatIsThereIsPlannedAndATakenNameGetsTheNext) {
  fs::remove(CheckIns());
  WriteBytes(temp_.Path() / fs::path(u8"中奖记录-20261215-203000.csv"), "an earlier evening");
  const std::vector<AsideMove> moves = PlanAside(Wishes());
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].To, temp_.Path() / fs::path(u8"中奖记录-20261215-203000-2.csv"));
  EXPECT_EQ(moves[1].Item, AsideItem::kNotaryFolder);
}

// Whichever item cannot be moved (its name aside taken, after the plan, by a folder with a
// file in it: no one, root included, moves a file or a folder over that), the others are put
// back and the error names it.
TEST_F(EveningAsideTest, WhenOneCannotBeMovedNoneIs) {
  for (std::size_t failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE("item " + std::to_string(failing) + " cannot be moved");
    const std::vector<AsideMove> moves = PlanAside(Wishes());
    ASSERT_EQ(moves.size(), 3u);
    fs::create_directory(moves[failing].To);
    WriteBytes(moves[failing].To / "in the way", "x");
    try {
      PutAside(Journal(), moves);
      ADD_FAILURE() << "put aside over a folder";
    } catch (const PutAsideError& error) {
      EXPECT_EQ(error.Item(), moves[failing].Item);
      EXPECT_EQ(error.Path(), moves[failing].From);
      EXPECT_TRUE(error.PutBack());
    }
    ExpectInPlace(moves);
    EXPECT_FALSE(fs::exists(Journal())) << "nothing left to finish";
    EXPECT_EQ(ReadBytes(moves[failing].To / "in the way"), "x");
    fs::remove_all(moves[failing].To);
  }
}

TEST_F(EveningAsideTest, AJournalThatCannotBeWrittenMovesNothing) {
  fs::create_directory(Journal());
  WriteBytes(Journal() / "in the way", "x");
  const std::vector<AsideMove> moves = PlanAside(Wishes());
  EXPECT_THROW(PutAside(Journal(), moves), PutAsideError);
  ExpectInPlace(moves);
}

// A stop before the first move, between the moves and after the last: the next start
// finishes what the journal names.
TEST_F(EveningAsideTest, AStopBetweenTheMovesIsFinishedAtTheNextStart) {
  for (std::size_t done = 0; done <= 3; ++done) {
    SCOPED_TRACE(std::to_string(done) + " moved before the stop");
    const std::vector<AsideMove> moves = PlanAside(Wishes());
    ASSERT_EQ(moves.size(), 3u);
    WriteBytes(Journal(), AsideJournalText(moves));
    for (std::size_t i = 0; i < done; ++i) fs::rename(moves[i].From, moves[i].To);
    const std::vector<AsideMove> finished = FinishPuttingAside(Journal());
    EXPECT_EQ(finished, std::vector<AsideMove>(moves.begin() + done, moves.end()));
    ExpectAside(moves);
    EXPECT_TRUE(FinishPuttingAside(Journal()).empty()) << "finished once";
    // The next round starts from a whole evening again.
    for (const AsideMove& move : moves) fs::rename(move.To, move.From);
  }
}

TEST_F(EveningAsideTest, ANameTakenBeforeTheRestartGetsTheNext) {
  const std::vector<AsideMove> moves = PlanAside(Wishes());
  WriteBytes(Journal(), AsideJournalText(moves));
  fs::create_directory(moves[0].To);
  const std::vector<AsideMove> finished = FinishPuttingAside(Journal());
  ASSERT_EQ(finished.size(), 3u);
  EXPECT_EQ(finished[0].To, temp_.Path() / fs::path(u8"中奖记录-20261215-203000-2.csv"));
  EXPECT_EQ(ReadBytes(finished[0].To), "winners");
  EXPECT_FALSE(fs::exists(Record()));
  EXPECT_FALSE(fs::exists(Journal()));
}

TEST_F(EveningAsideTest, AJournalThatIsNotOneIsLeftAlone) {
  for (const char* text : {"", "not a journal\n", "tovrani-aside-1\n0\t../x\ty\n",
                           "tovrani-aside-1\n7\ta\tb\n", "tovrani-aside-1\n0\ta"}) {
    SCOPED_TRACE(text);
    WriteBytes(Journal(), text);
    EXPECT_TRUE(FinishPuttingAside(Journal()).empty());
    ExpectInPlace({});
  }
  fs::remove(Journal());
  EXPECT_TRUE(FinishPuttingAside(Journal()).empty()) << "no journal: nothing to finish";
}

TEST(AsideJournal, ReadsBackWhatItWrites) {
  const fs::path folder = fs::path(u8"记录");
  const std::vector<AsideMove> moves = {
      {AsideItem::kWinnersRecord, folder / fs::path(u8"中奖记录.csv"),
       folder / fs::path(u8"中奖记录-1.csv")},
      {AsideItem::kNotaryFolder, folder / fs::path(u8"公证"), folder / fs::path(u8"公证-1")}};
  EXPECT_EQ(ParseAsideJournal(AsideJournalText(moves), folder), moves);
}

}  // namespace
}  // namespace tovrani
