// The sealed draw (core/Notary) with Qt's hashes: the known answers, which were worked out
// once apart from this program (Python's hashlib and hmac) and are written here as numbers;
// the files byte for byte against tests/data/verify, which the hall's checker reads too; a
// restart; damaged files; a failing log; the reveal; the secret seed's file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/FileReader.h"
#include "core/FileWriting.h"
#include "core/Notary.h"
#include "core/PathText.h"
#include "platform/Digests.h"
#include "platform/SystemRandom.h"
#include "tests/FileBytes.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

// An identity transform for SnapshotText and SealedEntries, so the sealed lines hold the entries'
// own text and the known answers can be worked out from it directly.
std::string SameText(std::string_view text) { return std::string(text); }

// The order and text of these ten go into the snapshot's hash, so a change to one character breaks
// the known prints, the picks and the fixture files. Draw, Void and Out count them from 0 while
// the log counts from 1: 刘刚强 is 3 in the code and 4 in the log.
EntryPool TenEntrants() {
  EntryPool pool;
  pool.Entries = {{"张伟", "技术部"},   {"王芳", "市场部"}, {"李娜", "技术部"},
                  {"刘刚强", "行政部"}, {"陈静", "财务部"}, {"杨洋", "技术部 实习"},
                  {"赵磊", "市场部"},   {"黄敏", "人事部"}, {"周杰", "技术部"},
                  {"吴婷", ""}};
  pool.Drawn.assign(pool.Entries.size(), false);
  pool.Encoding = TextEncoding::Utf8;
  return pool;
}

// The first number is the prize's places. The two rules exclude with different minus signs, one
// full-width and one ASCII, and both must work: the first lets in 1, 3, 4, 6, 7 and 9, the second
// 0, 2 and 8, leaving out 5, whose remark also holds 实习.
const PrizePlan kTwoPrizes = {{"三等奖", 3, 3, "－技术部"}, {"一等奖", 2, 2, "技术部 -实习"}};
const char kThird[] = "三等奖";
const char kFirst[] = "一等奖";
// Already in the tidy form that SetNumbers demands, with one space between numbers, so Numbers()
// and the file give back the same text.
const char kNumbers[] = "4 8 15 16 23 42";
// Fixed rather than read from the clock, because the seal file that holds it is compared byte for
// byte with the fixture.
const char kSealTime[] = "2026-12-15 19:30:00";

// The bytes 00, 01 up to 1f. They are appended one at a time because the first is zero, where a
// string made from a plain literal would end.
std::string SeedOfTheVectors() {
  std::string seed;
  for (int i = 0; i < 32; ++i) seed += static_cast<char>(i);
  return seed;
}

fs::path FixtureFolder() { return PathFromUtf8(TOVRANI_TEST_DATA "/verify/公证"); }

// GoogleTest builds this anew for each test, so each one starts with its own empty folder and a
// notary that has folders but no seal.
class NotaryTest : public ::testing::Test {
 protected:
  NotaryTest() : temp_("notary"), notary_(QtDigests()) {
    notary_.SetFolders(NotaryFolder(), SeedsFolder());
  }

  fs::path NotaryFolder() const { return temp_.Path() / PathFromUtf8("公证"); }
  fs::path SeedsFolder() const { return temp_.Path() / "seeds"; }
  fs::path FileIn(const char* name) const { return NotaryFolder() / PathFromUtf8(name); }

  // Leaves the notary ready for event 1. The seal has to come first and the numbers second, as a
  // draw without numbers is refused.
  void SealTheTenAndCallNumbers(Notary& notary) {
    notary.SealEvening(SnapshotText(TenEntrants(), SameText), PlanText(kTwoPrizes),
                       SeedOfTheVectors(), kSealTime);
    notary.SetNumbers(kNumbers);
  }

  // A notary as a program started again over the same folders finds it.
  Notary Restarted() {
    Notary again(QtDigests());
    again.SetFolders(NotaryFolder(), SeedsFolder());
    // All that the new notary knows comes from the files, so what tests compare afterwards was
    // truly on disk. A FileError from here passes through Restarted, and tests that expect one
    // call it inside their try block.
    again.Read();
    return again;
  }

  // Declared before notary_ so that it is built first and destroyed last; the constructor's body
  // already asks it for both folders.
  TempFolder temp_;
  Notary notary_;
};

TEST(SealedEntries, FindsTheSealedLinesInTheListInOrderOrNothing) {
  EntryPool pool;
  // 甲 of 技术部 stands here twice, so text alone cannot tell the two entries apart. A sealed line
  // takes the first match not yet passed: one such line marks entry 0 only, two mark 0 and 2, and
  // a third finds nothing.
  pool.Entries = {{"甲", "技术部"}, {"乙", ""}, {"甲", "技术部"}, {"丙", "市场部"}};
  pool.Drawn.assign(4, false);
  const auto same = [](std::string_view bytes) { return std::string(bytes); };
  const struct {
    const char* Snapshot;
    std::optional<std::vector<bool>> Expected;
  } cases[] = {
      {"甲\t技术部\n丙\t市场部\n", std::vector<bool>{true, false, false, true}},
      {"甲\t技术部\n甲\t技术部\n", std::vector<bool>{true, false, true, false}},
      {"甲\t技术部\n乙\t\n甲\t技术部\n丙\t市场部\n", std::vector<bool>{true, true, true, true}},
      {"丙\t市场部\n甲\t技术部\n", std::nullopt},  // out of the list's order
      {"丁\t\n", std::nullopt},                    // not on the list
      {"甲\t技术部\n甲\t技术部\n甲\t技术部\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Snapshot);
    const std::optional<SnapshotLines> lines = SnapshotLines::Parse(c.Snapshot);
    // Parse gives an optional, and the next line dereferences it, so the test must stop here when
    // it is empty.
    ASSERT_TRUE(lines);
    EXPECT_EQ(SealedEntries(pool, same, *lines), c.Expected);
  }
}

// Follows the whole derivation one step at a time: hashes of list, plan and seed make the seal;
// seed, seal and numbers make the key; key and event number make the words; words make the picks.
// The first expectation to fail shows which step changed.
TEST(NotaryVectors, KeyAndWordsAreTheKnownAnswers) {
  const Digests digests = QtDigests();
  const std::string snapshot = SnapshotText(TenEntrants(), SameText);
  const std::string plan = PlanText(kTwoPrizes);
  const Seal seal{kSealTime, 10, HexOf(digests.Sha256(snapshot)), HexOf(digests.Sha256(plan)),
                  HexOf(digests.Sha256(SeedOfTheVectors()))};
  EXPECT_EQ(seal.ListPrint, "63f237fa4b6327d9138a64bcc98959fd38db1f706b0ebdd19441f80be893510f");
  EXPECT_EQ(seal.PlanPrint, "22b539a80f34e0789813fbc97ff1a8a06123e83a0192f4fdd07a779079a99855");
  EXPECT_EQ(seal.Commitment, "630dcd2966c4336691125448bbb25b4ff412a49c732db2c8abc1b8581bd710dd");
  const Digest key = DrawKey(digests, SeedOfTheVectors(), seal, kNumbers);
  EXPECT_EQ(HexOf(key), "c3c46b164da17891535629b5606c6067ab11e2232290400c3abc3cf9c813d04d");

  // Words depend on the event number as well as the key, so each event has a stream of its own
  // that can be worked out without the events before it.
  EventWords first(digests, key, 1);
  for (std::uint32_t expected : {2849796247u, 3514857809u, 1194291769u, 1407884731u})
    EXPECT_EQ(first.Next(), expected);

  // Event 7's words 4277248538, 3757070021, 2902557130, 2635878593 and 2545540605 are not
  // below 2^31 + 1 and are passed over; more than eight words reach into the second block.
  EventWords seventh(digests, key, 7);
  std::vector<std::uint32_t> picked;
  // The bound 2147483649 fits only once into the 2^32 values of a word, so nearly half of all
  // words must be passed over to keep the picks even. A small bound would hardly ever reach that
  // path. Six words kept and five passed over make eleven, and a 32-byte digest holds eight.
  for (int i = 0; i < 6; ++i) picked.push_back(PickBelow(seventh, 2147483649u));
  EXPECT_EQ(picked, (std::vector<std::uint32_t>{873061581u, 2134062953u, 2008624154u, 213333259u,
                                                661410399u, 1458593207u}));
}

// Checks the hash functions on published examples, apart from the notary. When this fails along
// with the test above, the fault lies in the digests and not in how the key is derived.
TEST(NotaryVectors, QtDigestsAreSha256AndHmacSha256) {
  const Digests digests = QtDigests();
  EXPECT_EQ(HexOf(digests.Sha256("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231, test case 2.
  EXPECT_EQ(HexOf(digests.HmacSha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(NotaryVectors, SystemRandomGivesTheBytesAskedFor) {
  const std::string a = SystemRandomBytes(32);
  const std::string b = SystemRandomBytes(32);
  EXPECT_EQ(a.size(), 32u);
  // A length that is no multiple of four shows that the count is not rounded to whole words.
  EXPECT_EQ(SystemRandomBytes(5).size(), 5u);
  EXPECT_NE(a, b);  // equal once in 2^256
}

// Plays one evening to its end: three draws with a void between the first two, then the reveal.
// Other tests rely on the same picks, so this is the one to consult when theirs change.
TEST_F(NotaryTest, TheWorkedEveningPicksTheKnownLinesAndWritesTheFixtureByteForByte) {
  SealTheTenAndCallNumbers(notary_);
  EXPECT_EQ(notary_.Candidates("－技术部"), (std::vector<std::int32_t>{1, 3, 4, 6, 7, 9}));
  EXPECT_EQ(notary_.Draw(kThird, "－技术部", 3), (std::vector<std::int32_t>{3, 9, 4}));
  notary_.Void(kThird, 9);
  // The candidates are now 1, 6 and 7. Winners 3 and 4 are out, and so is 9: a voided winner does
  // not come back into the draw.
  EXPECT_EQ(notary_.Draw(kThird, "－技术部", 1), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(notary_.Candidates("技术部 -实习"), (std::vector<std::int32_t>{0, 2, 8}));
  EXPECT_EQ(notary_.Draw(kFirst, "技术部 -实习", 2), (std::vector<std::int32_t>{8, 2}));
  // Three draws make the next event 4; the void is logged but takes no number.
  EXPECT_EQ(notary_.NextEvent(), 4u);
  // Has to come before the files are compared, since the reveal is what writes the seed into the
  // notary folder.
  EXPECT_EQ(notary_.Reveal(), HexOf(SeedOfTheVectors()));

  for (const char* name : {kSnapshotFileName, kPlanFileName, kSealFileName, kNumbersFileName,
                           kNotaryLogFileName, kSeedFileName}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadBytes(FileIn(name)), ReadBytes(FixtureFolder() / PathFromUtf8(name)));
  }
  EXPECT_EQ(notary_.SealFileText(), ReadBytes(FileIn(kSealFileName)));
  // The short form is the first 16 hex digits of the commitment in groups of four.
  EXPECT_EQ(ShortPrint(notary_.TheSeal().Commitment), "630d cd29 66c4 3366");
}

TEST_F(NotaryTest, AProgramStartedAgainGoesOnWithTheNextEventExactly) {
  SealTheTenAndCallNumbers(notary_);
  notary_.Draw(kThird, "－技术部", 3);
  notary_.Void(kThird, 9);

  Notary again = Restarted();
  ASSERT_TRUE(again.Sealed());
  EXPECT_EQ(again.TheSeal(), notary_.TheSeal());
  EXPECT_EQ(again.Numbers(), kNumbers);
  // The log holds one draw and one void, and only the draw counts.
  EXPECT_EQ(again.NextEvent(), 2u);
  ASSERT_EQ(again.Lines().size(), 10u);
  EXPECT_EQ(again.Lines()[3], "刘刚强\t行政部");
  EXPECT_EQ(again.Lines()[9], "吴婷\t");
  EXPECT_EQ(again.Lines().Remark(5), "技术部 实习");
  EXPECT_EQ(again.Lines().Text(), ReadBytes(FileIn(kSnapshotFileName)));
  // Walking the lines and indexing them must agree. The count is checked after the loop because a
  // walk that ended early would otherwise pass.
  std::size_t lines = 0;
  for (std::string_view line : again.Lines()) EXPECT_EQ(line, notary_.Lines()[lines++]);
  EXPECT_EQ(lines, 10u);
  // Compares everybody, so that the voided 9 is still out after the restart along with winners 3
  // and 4.
  for (std::int32_t line = 0; line < 10; ++line) EXPECT_EQ(again.Out(line), notary_.Out(line));
  // The same picks as in the worked evening, where no restart came between.
  EXPECT_EQ(again.Draw(kThird, "－技术部", 1), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(again.Draw(kFirst, "技术部 -实习", 2), (std::vector<std::int32_t>{8, 2}));
  // A void's winner is void once only, and only the prize's own winner can be voided.
  EXPECT_THROW(again.Void(kThird, 9), std::invalid_argument);
  EXPECT_THROW(again.Void(kThird, 8), std::invalid_argument);
}

TEST_F(NotaryTest, ALineCutShortByACrashIsDroppedAndTheEventDrawnAgain) {
  SealTheTenAndCallNumbers(notary_);
  notary_.Draw(kThird, "－技术部", 3);
  const std::string whole = ReadBytes(FileIn(kNotaryLogFileName));
  // Half of a void's line, without its line end, is what a crash in the middle of a write leaves.
  WriteBytes(FileIn(kNotaryLogFileName), whole + "作废|三等");

  Notary again = Restarted();
  EXPECT_EQ(again.NextEvent(), 2u);
  // The new line must replace the fragment. Put after it, the two would run together as
  // 作废|三等作废|三等奖|10, which is neither a draw nor a void.
  again.Void(kThird, 9);
  EXPECT_EQ(ReadBytes(FileIn(kNotaryLogFileName)), whole + "作废|三等奖|10\n");
}

TEST_F(NotaryTest, LinesThatAnotherProgramAddedAreNeverCutAway) {
  SealTheTenAndCallNumbers(notary_);
  notary_.Draw(kThird, "－技术部", 3);
  const std::string added = ReadBytes(FileIn(kNotaryLogFileName)) + "作废|三等奖|4\n";
  WriteBytes(FileIn(kNotaryLogFileName), added);
  try {
    // By the notary's own knowledge all three places of 三等奖 are filled and 一等奖 is due, so only the
    // foreign line can stop this draw.
    notary_.Draw(kFirst, "技术部 -实习", 1);
    ADD_FAILURE() << "drew over another program's line";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Problem(), FileProblem::kDamaged);
  }
  EXPECT_EQ(ReadBytes(FileIn(kNotaryLogFileName)), added);
  EXPECT_EQ(notary_.NextEvent(), 2u);
}

// A seal counts as unused until the hall's numbers are set. Up to then it can be discarded with
// all its files; afterwards Discard throws and the files stay.
TEST_F(NotaryTest, AnUnusedSealIsThrownAwayWholeAndAUsedOneNever) {
  notary_.SealEvening(SnapshotText(TenEntrants(), SameText), PlanText(kTwoPrizes),
                      SeedOfTheVectors(), kSealTime);
  ASSERT_TRUE(notary_.Unused());
  // The secret seed's file is named after the commitment, which is gone from the notary once
  // Discard has run, so the path is taken before.
  const fs::path seed = SeedsFolder() / PathFromUtf8(notary_.TheSeal().Commitment + ".txt");
  ASSERT_TRUE(fs::exists(seed));
  notary_.Discard();
  EXPECT_FALSE(notary_.Sealed());
  EXPECT_FALSE(notary_.Unused());
  // These are the files that sealing writes. The numbers, the log and the revealed seed come from
  // later steps that an unused seal has not reached.
  for (const char* name : {kSealFileName, kSnapshotFileName, kPlanFileName})
    EXPECT_FALSE(fs::exists(FileIn(name))) << name;
  EXPECT_FALSE(fs::exists(seed));
  EXPECT_FALSE(Restarted().Sealed());
  // Sealed again in the same folder, as the next 开始抽奖 does.
  notary_.SealEvening(SnapshotText(TenEntrants(), SameText), PlanText(kTwoPrizes),
                      SeedOfTheVectors(), kSealTime);
  EXPECT_TRUE(Restarted().Sealed());

  // The hall's numbers are in: every pick could be known, so the seal stays.
  notary_.SetNumbers(kNumbers);
  EXPECT_FALSE(notary_.Unused());
  EXPECT_THROW(notary_.Discard(), std::logic_error);
  EXPECT_TRUE(Restarted().Sealed());
  // Without a seal there is nothing to discard, which is a caller's mistake and not a quiet
  // success.
  Notary nothing(QtDigests());
  EXPECT_THROW(nothing.Discard(), std::logic_error);
}

TEST_F(NotaryTest, NothingThereIsNotSealed) {
  // Folders that do not exist are no error for Read; they simply mean that no evening has been
  // sealed.
  notary_.Read();
  EXPECT_FALSE(notary_.Sealed());
  EXPECT_FALSE(notary_.CanDraw());
  EXPECT_THROW(notary_.Draw(kThird, "", 1), std::logic_error);
}

// Spoils one file at a time beneath a notary that has drawn once, and expects Read to throw an
// error naming that file while keeping all it knew before.
TEST_F(NotaryTest, AFileDamagedOrNotThisProgramsIsAFileErrorAndTheStateStays) {
  struct Case {
    const char* What;
    const char* File;  // in the notary folder; nullptr: the secret seed's file
    // These bytes replace the whole file. The log cases change one thing each in the true line
    // 抽取|1|三等奖|6|4,10,5, such as its last pick, event number or candidate count. 张伟 takes six
    // bytes in UTF-8, which is why six are replaced, and the binary case states its length because
    // it starts with a zero byte.
    std::string Bytes;
    FileProblem Problem;
  } cases[] = {
      {"seal of another program", kSealFileName, "版本=other\n", FileProblem::kDamaged},
      {"seal in binary", kSealFileName, std::string("\0\xff\x01", 3), FileProblem::kDamaged},
      {"a name changed in the snapshot", kSnapshotFileName,
       SnapshotText(TenEntrants(), SameText).replace(0, 6, "张三"), FileProblem::kDamaged},
      {"a plan edited", kPlanFileName, "三等奖|3|3|\n一等奖|2|2|技术部 -实习\n",
       FileProblem::kDamaged},
      {"numbers with letters", kNumbersFileName, "4 8 x\n", FileProblem::kDamaged},
      {"numbers without their line end", kNumbersFileName, "4 8 15 16 23 42",
       FileProblem::kDamaged},
      {"a pick that does not follow from the seed", kNotaryLogFileName, "抽取|1|三等奖|6|4,10,6\n",
       FileProblem::kDamaged},
      {"an event number skipped", kNotaryLogFileName, "抽取|2|三等奖|6|4,10,5\n",
       FileProblem::kDamaged},
      {"a wrong count of candidates", kNotaryLogFileName, "抽取|1|三等奖|7|4,10,5\n",
       FileProblem::kDamaged},
      {"a void of nobody's win", kNotaryLogFileName, "作废|三等奖|1\n", FileProblem::kDamaged},
      {"a line of no kind", kNotaryLogFileName, "抽取|1\n", FileProblem::kDamaged},
      {"a line beyond the snapshot", kNotaryLogFileName, "抽取|1|三等奖|6|11\n",
       FileProblem::kDamaged},
      {"a revealed seed that is not the sealed one", kSeedFileName, std::string(64, 'a') + "\n",
       FileProblem::kDamaged},
      {"the secret seed changed", nullptr, std::string(64, '0') + "\n", FileProblem::kDamaged},
      {"the secret seed cut", nullptr, "0001", FileProblem::kDamaged},
  };
  SealTheTenAndCallNumbers(notary_);
  const fs::path seedFile = SeedsFolder() / (notary_.TheSeal().Commitment + ".txt");
  notary_.Draw(kThird, "－技术部", 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path file = c.File ? FileIn(c.File) : seedFile;
    // The revealed seed is not in the notary folder yet, so that case creates its file and has to
    // remove it afterwards instead of restoring it.
    const bool there = fs::exists(file);
    const std::string before = there ? ReadBytes(file) : std::string();
    // Lets the owner write first, so that the damage can be done whatever modes the file and its
    // folder were given.
    fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::add);
    if (there) fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    WriteBytes(file, c.Bytes);
    try {
      notary_.Read();
      ADD_FAILURE() << "read without an error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.Problem(), c.Problem);
      EXPECT_EQ(error.Path(), fs::absolute(file));
    }
    // What the notary knew stays: the next event is still the second.
    EXPECT_TRUE(notary_.Sealed());
    // Read must check everything before it replaces anything: a half-taken state would show here
    // as another event number.
    EXPECT_EQ(notary_.NextEvent(), 2u);
    if (there)
      WriteBytes(file, before);
    else
      fs::remove(file);
    // A clean read proves that the file was put back. Otherwise the next case would meet this
    // one's damage and pass or fail for the wrong reason.
    notary_.Read();
    EXPECT_EQ(notary_.NextEvent(), 2u);
  }
}

// A lost seed is reported as kMissing and a changed one as kDamaged, so the two can be told apart
// by whoever handles the error.
TEST_F(NotaryTest, AMissingSecretSeedIsNamedAsMissing) {
  SealTheTenAndCallNumbers(notary_);
  const fs::path seedFile = SeedsFolder() / (notary_.TheSeal().Commitment + ".txt");
  fs::remove(seedFile);
  try {
    Restarted();
    ADD_FAILURE() << "read without an error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Problem(), FileProblem::kMissing);
    EXPECT_EQ(error.Path(), fs::absolute(seedFile));
  }
}

TEST_F(NotaryTest, ALogThatCannotBeWrittenLeavesNothingDrawn) {
  SealTheTenAndCallNumbers(notary_);
  notary_.Draw(kThird, "－技术部", 3);
  const std::string log = ReadBytes(FileIn(kNotaryLogFileName));
  const std::vector<std::int32_t> candidates = notary_.Candidates("技术部 -实习");

  FailNextWriteForTests(7, ENOSPC);  // part of the line goes out, then the disk is full
  try {
    notary_.Draw(kFirst, "技术部 -实习", 2);
    ADD_FAILURE() << "drew without the log";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Problem(), FileProblem::kWriteFailed);
    EXPECT_EQ(error.Errno(), ENOSPC);
  }
  // The seven bytes that did go out are taken back, leaving the log as it was before the press.
  EXPECT_EQ(ReadBytes(FileIn(kNotaryLogFileName)), log);
  // A failed press must not use up its number, because the picks hang on it. With the same
  // candidates, event 3 gives 8 and 2 in the worked evening, while event 2 gives 0 and 8 here.
  EXPECT_EQ(notary_.NextEvent(), 2u);
  EXPECT_EQ(notary_.Candidates("技术部 -实习"), candidates);
  EXPECT_FALSE(notary_.Out(8));
  // The same press again is event 2 and draws what it would have drawn (lines 1 and 9).
  EXPECT_EQ(notary_.Draw(kFirst, "技术部 -实习", 2), (std::vector<std::int32_t>{0, 8}));
  EXPECT_EQ(Restarted().NextEvent(), 3u);
}

TEST_F(NotaryTest, AfterTheRevealNothingMoreIsDrawnEvenAfterARestart) {
  SealTheTenAndCallNumbers(notary_);
  notary_.Draw(kThird, "－技术部", 3);
  notary_.Reveal();
  EXPECT_TRUE(notary_.Revealed());
  EXPECT_FALSE(notary_.CanDraw());
  EXPECT_THROW(notary_.Draw(kThird, "－技术部", 1), std::logic_error);
  EXPECT_THROW(notary_.Void(kThird, 3), std::logic_error);
  EXPECT_EQ(ReadBytes(FileIn(kSeedFileName)), HexOf(SeedOfTheVectors()) + "\n");

  Notary again = Restarted();
  // The restarted notary knows of the reveal from the seed's file in the notary folder, so
  // publishing the seed closes the evening for good.
  EXPECT_TRUE(again.Revealed());
  EXPECT_THROW(again.Draw(kThird, "－技术部", 1), std::logic_error);
  EXPECT_EQ(again.NextEvent(), 2u);
}

TEST_F(NotaryTest, TheNumbersAreFixedByTheFirstEventAndTheRuleByThePlan) {
  notary_.SealEvening(SnapshotText(TenEntrants(), SameText), PlanText(kTwoPrizes),
                      SeedOfTheVectors(), kSealTime);
  EXPECT_THROW(notary_.Draw(kThird, "－技术部", 1), std::logic_error);  // no numbers yet
  // SetNumbers refuses untidy text rather than mending it; tidying what was typed is the work of
  // AudienceNumbers.
  EXPECT_THROW(notary_.SetNumbers(" 4  8"), std::invalid_argument);
  notary_.SetNumbers("1 2 3");
  notary_.SetNumbers(kNumbers);  // typed again before the first draw
  EXPECT_EQ(ReadBytes(FileIn(kNumbersFileName)), std::string(kNumbers) + "\n");
  // Another rule than the sealed plan's would give the checker other candidates; the same
  // rule typed otherwise is the same rule.
  EXPECT_THROW(notary_.Draw(kThird, "", 3), std::invalid_argument);
  // With a plan sealed, a prize that it does not name cannot be drawn. An empty plan, as in the
  // next test, allows any name.
  EXPECT_THROW(notary_.Draw("特别奖", "技术部", 1), std::invalid_argument);
  // The rule is typed here with an ideographic space before it and a blank after it. It still
  // counts as the sealed rule and gives the same picks.
  EXPECT_EQ(notary_.Draw(kThird, "　－技术部 ", 3), (std::vector<std::int32_t>{3, 9, 4}));
  // The numbers are part of the key, so changing them after event 1 would leave that event's picks
  // impossible to derive again.
  EXPECT_THROW(notary_.SetNumbers("1 2 3"), std::logic_error);
  EXPECT_EQ(Restarted().Numbers(), kNumbers);
}

TEST_F(NotaryTest, APrizeOutsideThePlanIsEveryonesAndItsBarsBecomeSpaces) {
  notary_.SealEvening(SnapshotText(TenEntrants(), SameText), PlanText({}), SeedOfTheVectors(),
                      kSealTime);
  notary_.SetNumbers(kNumbers);
  EXPECT_EQ(ReadBytes(FileIn(kPlanFileName)), "");
  const std::vector<std::int32_t> picks = notary_.Draw("奖|品", "", 10);
  EXPECT_EQ(picks.size(), 10u);
  EXPECT_TRUE(notary_.Draw("奖|品", "", 1).empty());  // nobody left: no event
  EXPECT_EQ(notary_.NextEvent(), 2u);
  // The bar separates the fields of a log line, so one inside a prize's name would shift every
  // field after it.
  EXPECT_TRUE(ReadBytes(FileIn(kNotaryLogFileName)).starts_with("抽取|1|奖 品|10|"));
  // The caller goes on using the name with its bar, and the void must still find the win that was
  // logged as 奖 品.
  notary_.Void("奖|品", picks[0]);
  EXPECT_EQ(Restarted().NextEvent(), 2u);
}

// The order of the worked evening (Notary.h): 三等奖 before 一等奖, and a void of a 三等奖
// winner puts 三等奖 first again, after a restart too.
TEST_F(NotaryTest, ThePlanIsDrawnInItsOrderAndAVoidPutsItsPrizeFirstAgain) {
  SealTheTenAndCallNumbers(notary_);
  EXPECT_EQ(notary_.Plan(),
            (std::vector<SealedPrize>{{kThird, 3, "－技术部"}, {kFirst, 2, "技术部 -实习"}}));
  // DuePrize gives an index into Plan(), and nothing at all once no prize is due.
  EXPECT_EQ(notary_.DuePrize(), 0u);
  EXPECT_THROW(notary_.Draw(kFirst, "技术部 -实习", 2), OutOfOrder);
  // A press refused for its order uses up no event number, like one whose write failed.
  EXPECT_EQ(notary_.NextEvent(), 1u);
  EXPECT_EQ(notary_.Draw(kThird, "－技术部", 3), (std::vector<std::int32_t>{3, 9, 4}));
  EXPECT_EQ(notary_.DuePrize(), 1u);
  notary_.Void(kThird, 9);
  EXPECT_EQ(notary_.DuePrize(), 0u);
  EXPECT_THROW(notary_.Draw(kFirst, "技术部 -实习", 2), OutOfOrder);
  // Never beyond a prize's places: one of 三等奖 is left.
  EXPECT_THROW(notary_.Draw(kThird, "－技术部", 2), std::invalid_argument);
  EXPECT_EQ(notary_.Draw(kThird, "－技术部", 1), (std::vector<std::int32_t>{1}));
  // Only one of the two places is drawn, so that the void below comes while 一等奖 is half done.
  EXPECT_EQ(notary_.Draw(kFirst, "技术部 -实习", 1), (std::vector<std::int32_t>{8}));
  notary_.Void(kThird, 3);
  EXPECT_EQ(notary_.DuePrize(), 0u);
  EXPECT_THROW(notary_.Draw(kFirst, "技术部 -实习", 1), OutOfOrder);
  Notary again = Restarted();
  EXPECT_EQ(again.DuePrize(), 0u);
  EXPECT_THROW(again.Draw(kFirst, "技术部 -实习", 1), OutOfOrder);
  // Of the six that the rule lets in, 3, 9, 4 and 1 have been drawn, two of them since voided, so
  // the pick is between 6 and 7.
  EXPECT_EQ(again.Draw(kThird, "－技术部", 1), (std::vector<std::int32_t>{6}));
  EXPECT_EQ(ReadBytes(FileIn(kNotaryLogFileName)),
            "抽取|1|三等奖|6|4,10,5\n作废|三等奖|10\n抽取|2|三等奖|3|2\n抽取|3|一等奖|3|9\n"
            "作废|三等奖|4\n抽取|4|三等奖|2|7\n");
  EXPECT_EQ(again.DuePrize(), 1u);
  EXPECT_EQ(again.Draw(kFirst, "技术部 -实习", 1), (std::vector<std::int32_t>{2}));
  // 三等奖 now stands with 4, 1 and 6, and 一等奖 with 8 and 2. All places are filled, so no prize is
  // due.
  EXPECT_FALSE(again.DuePrize());
}

// A prize with places left but nobody its rule lets in is passed, and only then.
TEST_F(NotaryTest, APrizeWithNobodyLeftToDrawIsPassedInTheOrder) {
  // Only 杨洋, at 5, has 实习 in the remark, so the first prize has three places and a single
  // candidate.
  const PrizePlan plan = {{"实习奖", 3, 1, "实习"}, {kThird, 3, 3, ""}};
  notary_.SealEvening(SnapshotText(TenEntrants(), SameText), PlanText(plan), SeedOfTheVectors(),
                      kSealTime);
  notary_.SetNumbers(kNumbers);
  EXPECT_EQ(notary_.DuePrize(), 0u);
  EXPECT_THROW(notary_.Draw(kThird, "", 3), OutOfOrder);
  EXPECT_EQ(notary_.Draw("实习奖", "实习", 1), (std::vector<std::int32_t>{5}));
  // Two places are left of 实习奖, but its one entrant has won.
  EXPECT_EQ(notary_.DuePrize(), 1u);
  // Pressing for the passed prize gives an empty draw and no OutOfOrder. It takes no number
  // either, so the two real draws leave 3 as the next event.
  EXPECT_TRUE(notary_.Draw("实习奖", "实习", 1).empty());
  EXPECT_EQ(notary_.Draw(kThird, "", 3).size(), 3u);
  EXPECT_EQ(Restarted().NextEvent(), 3u);
}

// A log the program could not have written under the order is no log of this program's,
// even when every pick in it follows from the seed.
TEST_F(NotaryTest, ALogThatBreaksThePlansOrderIsDamaged) {
  SealTheTenAndCallNumbers(notary_);
  const Digest key = DrawKey(QtDigests(), SeedOfTheVectors(), notary_.TheSeal(), kNumbers);
  // Builds a log line whose picks truly follow from the key, so that in the cases below only the
  // order or the number of places can be what Read objects to. Candidates are counted from 0, and
  // the line gets each pick plus 1.
  auto event = [&](std::size_t n, const char* prize, std::vector<std::int32_t> candidates,
                   std::size_t count) {
    // Taken before the candidates are moved into PickForEvent, after which their size can no
    // longer be relied on.
    const std::size_t m = candidates.size();
    std::string line = "抽取|" + std::to_string(n) + "|" + prize + "|" + std::to_string(m) + "|";
    const std::vector<std::int32_t> picks =
        PickForEvent(QtDigests(), key, n, std::move(candidates), count);
    for (std::size_t i = 0; i < picks.size(); ++i) {
      if (i > 0) line += ',';
      line += std::to_string(picks[i] + 1);
    }
    return line + '\n';
  };
  const struct {
    const char* What;
    std::string Log;
  } cases[] = {
      {"一等奖 before 三等奖", event(1, kFirst, {0, 2, 8}, 2)},
      {"a prize outside the plan", event(1, "特别奖", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1)},
      {"more 三等奖 than its places", event(1, kThird, {1, 3, 4, 6, 7, 9}, 4)},
      {"一等奖 before a void's replacement", event(1, kThird, {1, 3, 4, 6, 7, 9}, 3) +
                                                 "作废|三等奖|10\n" +
                                                 event(2, kFirst, {0, 2, 8}, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    WriteBytes(FileIn(kNotaryLogFileName), c.Log);
    try {
      Restarted();
      ADD_FAILURE() << "read without an error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.Problem(), FileProblem::kDamaged);
    }
  }
  // The same picks in the plan's order are the program's.
  WriteBytes(FileIn(kNotaryLogFileName), event(1, kThird, {1, 3, 4, 6, 7, 9}, 3) +
                                             "作废|三等奖|10\n" + event(2, kThird, {1, 6, 7}, 1));
  // The counterpart to the cases above: it shows that the built lines themselves are accepted, so
  // the refusals there come from breaking the plan.
  EXPECT_EQ(Restarted().NextEvent(), 3u);
}

TEST_F(NotaryTest, AFolderThatHoldsAnEveningIsNeverSealedAgain) {
  SealTheTenAndCallNumbers(notary_);
  const std::string seal = ReadBytes(FileIn(kSealFileName));
  Notary other(QtDigests());
  other.SetFolders(NotaryFolder(), SeedsFolder());
  try {
    // A fresh random seed has another commitment and so another file name in the seeds folder.
    // What stands in the way is the evening in the notary folder.
    other.SealEvening(SnapshotText(TenEntrants(), SameText), PlanText(kTwoPrizes),
                      SystemRandomBytes(32), kSealTime);
    ADD_FAILURE() << "sealed over an evening";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Problem(), FileProblem::kWriteFailed);
    EXPECT_EQ(error.Errno(), EEXIST);
  }
  EXPECT_FALSE(other.Sealed());
  EXPECT_EQ(ReadBytes(FileIn(kSealFileName)), seal);
  // A notary that is itself sealed refuses as a misuse, with logic_error; the other one learned of
  // the evening only from the files and threw FileError.
  EXPECT_THROW(notary_.SealEvening("", "", SystemRandomBytes(32), kSealTime), std::logic_error);
}

#ifndef _WIN32
TEST_F(NotaryTest, TheSecretSeedIsReadableByItsOwnerAlone) {
  fs::create_directories(SeedsFolder());
  // The folder exists beforehand with open permissions, so sealing must tighten it and cannot rely
  // on creating it with the right mode.
  fs::permissions(SeedsFolder(), fs::perms::all);  // a folder that was open to all before
  SealTheTenAndCallNumbers(notary_);
  const fs::path seedFile = SeedsFolder() / (notary_.TheSeal().Commitment + ".txt");
  struct stat info {};
  ASSERT_EQ(::stat(seedFile.c_str(), &info), 0);
  // The mask drops the file type from st_mode and keeps the permission bits together with
  // set-user-ID, set-group-ID and sticky.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat(SeedsFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(ReadBytes(seedFile), HexOf(SeedOfTheVectors()) + "\n");
  // The seed is nowhere in the folder that is posted until the reveal.
  for (const auto& item : fs::directory_iterator(NotaryFolder()))
    EXPECT_EQ(ReadBytes(item.path()).find(HexOf(SeedOfTheVectors())), std::string::npos)
        << item.path();
}

#endif

TEST_F(NotaryTest, ASealThatCannotBeWrittenSealsNothing) {
  // With a plain file at its path, the folder cannot be created, so SealEvening throws and
  // SetNumbers is not reached.
  WriteBytes(NotaryFolder(), "a file where the folder should be");
  try {
    SealTheTenAndCallNumbers(notary_);
    ADD_FAILURE() << "sealed without the folder";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Problem(), FileProblem::kWriteFailed);
  }
  EXPECT_FALSE(notary_.Sealed());
  // A plain file in the folder's place reads as no evening, just as an absent folder does.
  notary_.Read();
  EXPECT_FALSE(notary_.Sealed());
}

TEST(AudienceNumbers, TakesDigitsAndBlanksOnly) {
  struct Case {
    // Blanks, tabs and ideographic spaces shrink to one space and vanish at the ends, while
    // leading zeros stay because the numbers are kept as text. One literal is split before its 8,
    // since a hex escape takes in every hex digit that follows.
    const char* Typed;
    std::optional<std::string> Numbers;
  } cases[] = {
      {"4 8 15 16 23 42", "4 8 15 16 23 42"},
      {"  4   8\t15 ", "4 8 15"},
      {"4\xE3\x80\x80"
       "8",
       "4 8"},  // the ideographic space of a Chinese input method
      {"007 1", "007 1"},
      {"42", "42"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"4,8", std::nullopt},
      {"4 8\n", std::nullopt},
      {"-4", std::nullopt},
      {"\xEF\xBC\x94", std::nullopt},  // a full-width 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    EXPECT_EQ(AudienceNumbers(c.Typed), c.Numbers);
  }
  // The limit itself is still accepted, and one byte more is refused.
  EXPECT_TRUE(AudienceNumbers(std::string(kMostNumbersBytes, '1')));
  EXPECT_FALSE(AudienceNumbers(std::string(kMostNumbersBytes + 1, '1')));
}

TEST(SnapshotText, KeepsEveryEntryOnOneLineOfTwoFields) {
  EntryPool pool;
  pool.Entries = {{"A\tB", "r\r\nx"}, {"skipped", ""}, {"C", ""}, {"D", "e\tf"}};
  // A transform that visibly changes the text, which shows that both fields of an entry pass
  // through it.
  auto upper = [](std::string_view text) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
  };
  // The flags choose the entries by position, and the second is left out. A tab or line end inside
  // a field becomes one space for each character, so r, CR, LF, x turns into two spaces between
  // the letters; a raw one would split the line or add a field.
  EXPECT_EQ(SnapshotText(pool, upper, {true, false, true, true}), "A B\tR  X\nC\t\nD\tE F\n");
  EXPECT_EQ(SnapshotText(pool, SameText), "A B\tr  x\nskipped\t\nC\t\nD\te f\n");
  // A single line comes without its line end, which SnapshotText adds.
  EXPECT_EQ(SnapshotLine(pool.Entries[3], SameText), "D\te f");
  EXPECT_EQ(SnapshotText(EntryPool{}, SameText), "");
}

TEST(PlanText, WritesAllFourFieldsOfEveryPrize) {
  // An empty rule still gets its bar before it, so a line has four fields whether or not the prize
  // has a rule.
  EXPECT_EQ(PlanText({{"三等奖", 30, 10, ""}, {"特别奖", 2, 2, "技术部 市场部"}}),
            "三等奖|30|10|\n特别奖|2|2|技术部 市场部\n");
  EXPECT_EQ(PlanText({}), "");
}

TEST(ParseSeal, ReadsWhatSealTextWritesAndWhatAnEditorSavedAgain) {
  const Seal seal{kSealTime, 10, std::string(64, 'a'), std::string(64, 'b'), std::string(64, 'c')};
  const std::string text = SealText(seal);
  EXPECT_EQ(ParseSeal(text), seal);
  // Some editors put a byte order mark in front and turn each LF into CR LF when saving; neither
  // changes what the seal says.
  std::string saved = "\xEF\xBB\xBF";
  for (char c : text) saved += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ParseSeal(saved), seal);
  // Each text breaks one thing: nothing there, the end cut off, an unknown key, a count not in
  // digits, a capital in a hash, a spoilt first key. The seal is taken whole or not at all.
  for (const std::string& bad : {std::string(), text.substr(0, text.size() - 20), text + "多余=1\n",
                                 std::string(text).replace(text.find("人数=10"), 7, "人数=十"),
                                 std::string(text).replace(text.find("aaaa"), 1, "A"),
                                 std::string(text).replace(0, 2, "X")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseSeal(bad));
  }
}

}  // namespace
}  // namespace tovrani
