// The check-in book and its record: who is found by a typed name, the one-person and
// one-phone rules, every change on the disk before it counts (and nothing changed when the
// disk fails), a restart that keeps everyone, and rows of a hall of phones written once each.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <set>
#include <thread>

#include "core/CheckIn.h"
#include "core/CheckInRecord.h"
#include "core/FileReader.h"
#include "core/FileWriting.h"
#include "core/Utf8.h"
#include "core/WinnersRecord.h"
#include "tests/FileBytes.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

std::vector<CheckInEntrant> Hall() {
  return {{"王芳", "技术部"},
          {"李雷", "市场部"},
          {"王芳", "财务部"},
          {"韩梅梅", ""},
          {"Zoë, \"Z\"", "=1+1"}};
}

class CheckInBook : public testing::Test {
 protected:
  CheckInBook() : folder_("checkin"), record_(folder_.Path() / fs::path(kCheckInRecordName)) {}
  std::unique_ptr<CheckIn> Open() {
    auto book = std::make_unique<CheckIn>(Hall(), record_);
    book->SetTimeText([] { return std::string("2026-12-15 19:30:00"); });
    book->ReadRecord();
    return book;
  }
  TempFolder folder_;
  fs::path record_;
};

TEST(CheckInPresence, EveryoneOfAListReadAgainOrChangedIsFoundByNameAndRemark) {
  const std::vector<CheckInEntrant> book = {
      {"王芳", "技术部"}, {"李雷", "市场部"}, {"王芳", "技术部"}, {"韩梅梅", ""}};
  const struct {
    const char* What;
    std::vector<CheckInEntrant> Pool;
    std::vector<std::size_t> Expected;
  } cases[] = {
      {"the same list", book, {0, 1, 2, 3}},
      {"rows moved: the k-th of a name and remark is the k-th",
       {{"韩梅梅", ""}, {"王芳", "技术部"}, {"李雷", "市场部"}, {"王芳", "技术部"}},
       {3, 0, 1, 2}},
      {"a row added, and one more of a name than the book has",
       {{"王芳", "技术部"}, {"新人", ""}, {"王芳", "技术部"}, {"王芳", "技术部"}},
       {0, kNotInBook, 2, kNotInBook}},
      {"another remark is another person", {{"李雷", "财务部"}}, {kNotInBook}},
      {"an empty pool", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(MatchEntrants(book, c.Pool), c.Expected);
  }
  EXPECT_EQ(PresentOf({3, 0, kNotInBook, 1}, {true, false, false, true}),
            (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(PresentOf({5}, {true}), std::vector<bool>{false});  // a book shorter than thought
}

TEST(CheckInLookup, FindsTheTypedNameAsTheListsRepeatsAreFound) {
  CheckIn book(Hall(), "unused.csv");
  struct Case {
    std::string Typed;
    std::vector<std::size_t> Found;
  } cases[] = {
      {"李雷", {1}},
      {"  李雷\t", {1}},
      {"\xE3\x80\x80李雷\xE3\x80\x80", {1}},  // the ideographic space of a Chinese keyboard
      {"王芳", {0, 2}},                       // two of one name, in list order
      {"韩梅梅", {3}},
      {"李", {}},  // no part of a name
      {"李雷雷", {}},
      {"李 雷", {}},
      {"", {}},
      {"   ", {}},
      {"技术部", {}},  // a remark is no name
      {"Zoë, \"Z\"", {4}},
      // ASCII case is ignored, as in the list's repeats, and so are the full-width forms a
      // Chinese input method types; other letters are not folded.
      {"zoë, \"z\"", {4}},
      {"ＺOë，　＂ｚ＂", {4}},
      {"ＺOë，＂ｚ＂", {}},  // the blank after the comma is missing
      {"ZOË, \"Z\"", {}},
      // Direction controls are no part of a name.
      {"\xE2\x80\xAE李雷\xE2\x80\xAC", {1}},
  };
  for (const Case& c : cases) EXPECT_EQ(book.FindByName(c.Typed), c.Found) << c.Typed;
}

TEST_F(CheckInBook, OnePersonOnceAndOnePersonAPhone) {
  auto book = Open();
  using O = CheckInOutcome;
  enum Verb { kPhone, kStaff, kBack };
  struct Step {
    Verb What;
    std::size_t Entrant;
    std::string Phone;
    O Expected;
    std::size_t Count;
  } steps[] = {
      {kPhone, 0, "phone-a", O::kCheckedIn, 1},
      {kPhone, 0, "phone-a", O::kAlreadyCheckedIn, 1},  // the same again changes nothing
      {kPhone, 0, "phone-b", O::kAlreadyCheckedIn, 1},  // nor from another phone
      {kPhone, 1, "phone-a", O::kPhoneUsed, 1},         // a phone checks in one person
      {kStaff, 1, "", O::kCheckedIn, 2},
      {kStaff, 1, "", O::kAlreadyCheckedIn, 2},
      {kPhone, 1, "phone-c", O::kAlreadyCheckedIn, 2},
      {kBack, 3, "", O::kNotCheckedIn, 2},
      {kBack, 0, "", O::kTakenBack, 1},  // a mistake taken back frees the phone too
      {kPhone, 2, "phone-a", O::kCheckedIn, 2},
      {kPhone, 0, "phone-b", O::kCheckedIn, 3},
      {kPhone, 99, "phone-d", O::kNoSuchEntrant, 3},
      {kStaff, 99, "", O::kNoSuchEntrant, 3},
  };
  for (const Step& s : steps) {
    const O got = s.What == kPhone   ? book->ByPhone(s.Entrant, s.Phone)
                  : s.What == kStaff ? book->ByStaff(s.Entrant)
                                     : book->TakeBack(s.Entrant);
    EXPECT_EQ(got, s.Expected) << s.Entrant << " " << s.Phone;
    EXPECT_EQ(book->CheckedInCount(), s.Count) << s.Entrant << " " << s.Phone;
  }
  EXPECT_EQ(book->CheckedIn(), (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(book->CountText(), "3 / 5");
  EXPECT_EQ(book->CheckedInByPhone("phone-a"), 2u);
  EXPECT_EQ(book->CheckedInByPhone("phone-c"), std::nullopt);
  EXPECT_EQ(book->Status(1).Way, CheckInWay::kStaff);
  EXPECT_EQ(book->Status(2).Way, CheckInWay::kScan);
}

TEST(CheckInLookup, NameKeyFoldsWhatATypedNameMayDifferIn) {
  struct Case {
    std::string Name, Key;
  } cases[] = {
      {"  Li Lei ", "li lei"},
      {"Ｌｉ　Ｌｅｉ", "li lei"},
      {"\xE3\x80\x80王芳\xE3\x80\x80", "王芳"},
      {"！～", "!~"},
      {"王\xE2\x80\x8F芳\xE2\x81\xA9", "王芳"},
      {"\xEF\xBD\x9F", "\xEF\xBD\x9F"},  // U+FF5F is past the full-width forms of ASCII
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NameKey(c.Name), c.Key) << c.Name;
}

TEST_F(CheckInBook, APhoneOfAnAddressChecksInOnePersonAndTheAddressIsNeverWritten) {
  auto book = Open();
  using O = CheckInOutcome;
  EXPECT_EQ(book->ByPhone(0, "hash-a", "192.168.1.20"), O::kCheckedIn);
  EXPECT_EQ(book->CheckedInFrom("192.168.1.20"), 0u);
  EXPECT_EQ(book->ByPhone(1, "hash-b", "192.168.1.20"), O::kAddressUsed);  // a new cookie
  EXPECT_EQ(book->ByPhone(1, "hash-b", "192.168.1.21"), O::kCheckedIn);
  EXPECT_EQ(book->ByPhone(2, "hash-c", ""), O::kCheckedIn);  // no address: no rule of it
  EXPECT_EQ(book->CheckedInFrom(""), std::nullopt);
  EXPECT_EQ(book->ByStaff(3), O::kCheckedIn);
  EXPECT_EQ(book->TakeBack(0), O::kTakenBack);  // frees the address as it frees the phone
  EXPECT_EQ(book->CheckedInFrom("192.168.1.20"), std::nullopt);
  EXPECT_EQ(book->ByPhone(4, "hash-d", "192.168.1.20"), O::kCheckedIn);
  EXPECT_EQ(ReadBytes(record_).find("192.168"), std::string::npos);
}

TEST_F(CheckInBook, EveryChangeIsARowAndARestartKeepsEveryone) {
  {
    auto book = Open();
    ASSERT_EQ(book->ByPhone(0, "hash-a"), CheckInOutcome::kCheckedIn);
    ASSERT_EQ(book->ByStaff(4), CheckInOutcome::kCheckedIn);
    ASSERT_EQ(book->ByStaff(3), CheckInOutcome::kCheckedIn);
    ASSERT_EQ(book->TakeBack(3), CheckInOutcome::kTakenBack);
  }
  EXPECT_EQ(ReadBytes(record_), std::string(kUtf8Bom) +
                                    "时间,名字,备注,方式,手机标识\r\n"
                                    "2026-12-15 19:30:00,王芳,技术部,扫码,hash-a\r\n"
                                    "2026-12-15 19:30:00,\"Zoë, \"\"Z\"\"\",'=1+1,工作人员,\r\n"
                                    "2026-12-15 19:30:00,韩梅梅,,工作人员,\r\n"
                                    "2026-12-15 19:30:00,韩梅梅,,工作人员撤销,\r\n");

  auto again = Open();
  EXPECT_EQ(again->CheckedIn(), (std::vector<bool>{true, false, false, false, true}));
  // The phone rule holds across the restart: the cookie's hash is in the record.
  EXPECT_EQ(again->ByPhone(1, "hash-a"), CheckInOutcome::kPhoneUsed);
  EXPECT_EQ(again->ByPhone(0, "hash-z"), CheckInOutcome::kAlreadyCheckedIn);
  EXPECT_EQ(again->ByStaff(3), CheckInOutcome::kCheckedIn);
}

TEST_F(CheckInBook, RowsOfPeopleNotOnTheListAreLeftAloneAndAFileCutShortGetsItsLineEnd) {
  WriteBytes(record_, std::string(kUtf8Bom) +
                          "时间,名字,备注,方式,手机标识\r\n"
                          "2026-12-15 19:00:00,张伟,销售部,扫码,old\r\n"
                          "2026-12-15 19:01:00,李雷,市场部,扫码,h1");  // cut by a power loss
  auto book = Open();
  EXPECT_EQ(book->CountText(), "1 / 5");
  EXPECT_EQ(book->ByPhone(3, "old"), CheckInOutcome::kCheckedIn);
  const std::vector<CheckInRow> rows = ReadCheckIns(record_);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].PhoneHash, "h1");
  EXPECT_EQ(rows[2], (CheckInRow{"2026-12-15 19:30:00", "韩梅梅", "", kByScan, "old"}));
}

// The pre-show check counts those checked in from the record when no book is open: the
// count a book would give, and nothing written or made.
TEST_F(CheckInBook, TheRecordAloneGivesWhoABookWouldHoldCheckedIn) {
  EXPECT_EQ(CheckedInOnRecord(Hall(), record_), std::vector<bool>(Hall().size(), false));
  EXPECT_FALSE(fs::exists(record_));

  const std::string record = std::string(kUtf8Bom) +
                             "时间,名字,备注,方式,手机标识\r\n"
                             "2026-12-15 19:00:00,王芳,财务部,扫码,h1\r\n"
                             "2026-12-15 19:01:00,李雷,市场部,工作人员,\r\n"
                             "2026-12-15 19:02:00,张伟,销售部,扫码,h2\r\n"
                             "2026-12-15 19:03:00,韩梅梅,,工作人员,\r\n"
                             "2026-12-15 19:04:00,李雷,市场部,工作人员撤销,\r\n"
                             "2026-12-15 19:05:00,王芳,财务部,扫码,h3\r\n";
  WriteBytes(record_, record);
  const std::vector<bool> present = CheckedInOnRecord(Hall(), record_);
  EXPECT_EQ(present, (std::vector<bool>{false, false, true, true, false}));
  EXPECT_EQ(present, Open()->CheckedIn());
  EXPECT_EQ(ReadBytes(record_), record);

  fs::remove(record_);
  fs::create_directory(record_);
  EXPECT_THROW(CheckedInOnRecord(Hall(), record_), FileError);
}

TEST_F(CheckInBook, AWriteThatFailsChangesNothingAndSaysWhy) {
  auto book = Open();
  ASSERT_EQ(book->ByPhone(1, "hash-a"), CheckInOutcome::kCheckedIn);
  const std::string before = ReadBytes(record_);
  const std::uint64_t changes = book->Changes();
  struct Case {
    const char* What;
    std::function<CheckInOutcome()> Verb;
  } cases[] = {
      {"phone", [&] { return book->ByPhone(0, "hash-b"); }},
      {"staff", [&] { return book->ByStaff(0); }},
      {"take back", [&] { return book->TakeBack(1); }},
  };
  for (const Case& c : cases) {
    FailNextWriteForTests(7, ENOSPC);  // part of the row goes out, then the disk is full
    EXPECT_EQ(c.Verb(), CheckInOutcome::kRecordFailed) << c.What;
    EXPECT_EQ(book->LastWriteError(), ENOSPC) << c.What;
    EXPECT_EQ(ReadBytes(record_), before) << c.What;
    EXPECT_EQ(book->CheckedIn(), (std::vector<bool>{false, true, false, false, false})) << c.What;
  }
  EXPECT_GT(book->Changes(), changes);  // the window hears of the failure too
  EXPECT_EQ(book->ByPhone(0, "hash-b"), CheckInOutcome::kCheckedIn);
  EXPECT_EQ(book->LastWriteError(), 0);
}

TEST_F(CheckInBook, AFolderThatCannotBeWrittenFailsEveryCheckIn) {
  CheckIn book(Hall(), folder_.Path() / "missing folder" / fs::path(kCheckInRecordName));
  EXPECT_EQ(book.ByPhone(0, "hash"), CheckInOutcome::kRecordFailed);
  EXPECT_EQ(book.LastWriteError(), ENOENT);
  EXPECT_EQ(book.CheckedInCount(), 0u);
}

TEST(CheckInConcurrency, AHallOfPhonesIsWrittenOnceEachAndTogether) {
  std::vector<CheckInEntrant> entrants;
  for (int i = 0; i < 400; ++i) entrants.push_back({"客人" + std::to_string(i), ""});
  CheckIn book(entrants, "unused.csv");
  std::mutex mutex;
  std::vector<CheckInRow> written;
  std::atomic<int> batches{0};
  book.SetRecordWriter([&](const std::vector<CheckInRow>& rows) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a flush's time
    std::lock_guard lock(mutex);
    written.insert(written.end(), rows.begin(), rows.end());
    ++batches;
  });
  std::atomic<int> callbacks{0};
  book.SetOnChange([&] { ++callbacks; });
  std::atomic<int> checkedIn{0}, already{0};
  std::vector<std::thread> phones;
  for (int t = 0; t < 16; ++t)
    phones.emplace_back([&, t] {
      for (int i = t; i < 400; i += 16) {
        if (book.ByPhone(i, "phone" + std::to_string(i)) == CheckInOutcome::kCheckedIn) ++checkedIn;
        // Everyone taps twice, from a second phone.
        if (book.ByPhone(i, "other" + std::to_string(i)) == CheckInOutcome::kAlreadyCheckedIn)
          ++already;
      }
    });
  for (std::thread& t : phones) t.join();
  EXPECT_EQ(checkedIn, 400);
  EXPECT_EQ(already, 400);
  EXPECT_EQ(written.size(), 400u);
  std::set<std::string> names;
  for (const CheckInRow& row : written) names.insert(row.Name);
  EXPECT_EQ(names.size(), 400u);
  EXPECT_LT(batches, 400);  // rows that came during a flush went with the next one
  EXPECT_EQ(book.CountText(), "400 / 400");
  EXPECT_EQ(callbacks, 400);
  EXPECT_EQ(book.Changes(), 400u);
}

TEST(CheckInConcurrency, ManyPhonesForOnePersonCheckItInOnce) {
  CheckIn book(Hall(), "unused.csv");
  std::atomic<int> rows{0};
  book.SetRecordWriter([&](const std::vector<CheckInRow>& batch) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rows += static_cast<int>(batch.size());
  });
  std::atomic<int> checkedIn{0};
  std::vector<std::thread> phones;
  for (int t = 0; t < 12; ++t)
    phones.emplace_back([&, t] {
      if (book.ByPhone(3, "phone" + std::to_string(t)) == CheckInOutcome::kCheckedIn) ++checkedIn;
    });
  for (std::thread& t : phones) t.join();
  EXPECT_EQ(checkedIn, 1);
  EXPECT_EQ(rows, 1);
}

TEST(CheckInConcurrency, PhonesOfOneAddressAtOnceCheckInOnePerson) {
  CheckIn book(Hall(), "unused.csv");
  std::atomic<int> rows{0};
  book.SetRecordWriter([&](const std::vector<CheckInRow>& batch) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rows += static_cast<int>(batch.size());
  });
  std::atomic<int> checkedIn{0}, refused{0};
  std::vector<std::thread> phones;
  for (int t = 0; t < 10; ++t)
    phones.emplace_back([&, t] {
      const CheckInOutcome outcome =
          book.ByPhone(static_cast<std::size_t>(t % 5), "phone" + std::to_string(t), "10.0.0.9");
      if (outcome == CheckInOutcome::kCheckedIn) ++checkedIn;
      if (outcome == CheckInOutcome::kAddressUsed) ++refused;
    });
  for (std::thread& t : phones) t.join();
  EXPECT_EQ(checkedIn, 1);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(book.CheckedInCount(), 1u);
  EXPECT_EQ(refused, 8);  // the other phone of the one checked in is told "already"
}

TEST(CheckInEntrants, ComeFromThePoolInItsOrderThroughItsDecoder) {
  EntryPool pool;
  pool.Entries = {{"\xCD\xF5\xB7\xBC", "A"}, {"B", ""}};  // GBK bytes
  const auto entrants = CheckInEntrantsOf(pool, [](std::string_view bytes) {
    return bytes == "\xCD\xF5\xB7\xBC" ? std::string("王芳") : std::string(bytes);
  });
  EXPECT_EQ(entrants, (std::vector<CheckInEntrant>{{"王芳", "A"}, {"B", ""}}));
}

// The evening's appends read the record only when it is not as the last one left it.
TEST_F(CheckInBook, AnAppendReadsTheRecordOnlyWhenSomeoneElseChangedIt) {
  const CheckInRow row{"2026-12-15 19:30:00", "李雷", "市场部", kByScan, "h"};
  const std::string line = "2026-12-15 19:30:00,李雷,市场部,扫码,h\r\n";
  const std::string head = std::string(kUtf8Bom) + "时间,名字,备注,方式,手机标识\r\n";
  CheckInAppender appender(record_);
  for (int i = 0; i < 5; ++i) appender.Append({row});
  EXPECT_EQ(appender.Reads(), 1u);
  std::string expected = head;
  for (int i = 0; i < 5; ++i) expected += line;
  EXPECT_EQ(ReadBytes(record_), expected);

  // A failed write is cut away and the next one goes where it would have.
  FailNextWriteForTests(7, ENOSPC);
  EXPECT_THROW(appender.Append({row}), RecordWriteError);
  EXPECT_EQ(ReadBytes(record_), expected);
  appender.Append({row});
  expected += line;
  EXPECT_EQ(ReadBytes(record_), expected);

  // A row a person added by hand, without its line end: read again, and the line ended.
  WriteBytes(record_, expected + "2026-12-15 19:40:00,韩梅梅,,工作人员,");
  appender.Append({row, row});
  EXPECT_EQ(ReadBytes(record_),
            expected + "2026-12-15 19:40:00,韩梅梅,,工作人员,\r\n" + line + line);
  const std::size_t reads = appender.Reads();
  appender.Append({row});
  EXPECT_EQ(appender.Reads(), reads);
  // The record put aside (新的一场): a new one with its header.
  fs::remove(record_);
  appender.Append({row});
  EXPECT_EQ(ReadBytes(record_), head + line);
}

TEST(CheckInRecordFile, ReadsBackWhatASpreadsheetKeeps) {
  struct Case {
    std::string Bytes;
    std::vector<CheckInRow> Rows;
  } cases[] = {
      {"", {}},
      {std::string(kUtf8Bom) + "时间,名字,备注,方式,手机标识\r\n", {}},
      {"时间,名字,备注,方式,手机标识\n2026/12/15 19:30,王芳,技术部,扫码,ab\n",
       {{"2026/12/15 19:30", "王芳", "技术部", "扫码", "ab"}}},
      // A header a person deleted, and a short row.
      {"2026-12-15 19:30:00,李雷,,工作人员\r\n",
       {{"2026-12-15 19:30:00", "李雷", "", "工作人员", ""}}},
      {"2026-12-15 19:30:00,\"a,b\",'-3,扫码,h\r\n",
       {{"2026-12-15 19:30:00", "a,b", "-3", "扫码", "h"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCheckIns(c.Bytes), c.Rows) << c.Bytes;
}

TEST_F(CheckInBook, IsPutAsideWithTheWinnersRecordsTime) {
  EXPECT_EQ(CheckInArchiveName("中奖记录-20261215-203000.csv"), "签到记录-20261215-203000.csv");
  WriteBytes(record_, "x");
  WriteBytes(folder_.Path() / fs::path(u8"签到记录-20261215-203000.csv"), "earlier");
  const fs::path archived = ArchiveCheckIns(record_, "中奖记录-20261215-203000.csv");
  EXPECT_EQ(archived, folder_.Path() / fs::path(u8"签到记录-20261215-203000-2.csv"));
  EXPECT_FALSE(fs::exists(record_));
  EXPECT_EQ(ReadBytes(archived), "x");
}

}  // namespace
}  // namespace tovrani
