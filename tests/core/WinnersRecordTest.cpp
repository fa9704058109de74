// The winners record: fields a spreadsheet reads back exactly and never runs, rows on the
// disk when the append returns and never joined to the text before them or left half
// written, the archive of an evening, and earlier winners kept out.

// Before anything else: no core header brings <windows.h>, whose macros (ReplaceFile among
// them) would rename functions of whoever includes it.
#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "core/FileReader.h"
#include "core/FileWriting.h"
#include "core/IniFile.h"
#include "core/PathText.h"
#include "core/Settings.h"
#include "core/ShownPrefix.h"
#include "core/WinnersRecord.h"
#if defined(_WIN32) && (defined(_WINDOWS_) || defined(ReplaceFile))
#error "a core header includes <windows.h>"
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/FileBytes.h"
#include "tests/SystemForTests.h"
#include "tests/TempFolder.h"

namespace tovrani {

void PrintTo(const WinnerRow& row, std::ostream* out) {
  *out << '{' << row.Time << " | " << row.Prize << " | " << row.Name << " | " << row.Remark << " | "
       << row.ListFile << '}';
}

namespace {

namespace fs = std::filesystem;

TEST(CsvField, QuotesWhatWouldSplitAndGuardsWhatWouldRun) {
  struct Case {
    std::string In, Out;
  } cases[] = {
      {"张三", "张三"},
      {"", ""},
      {"Smith, John", "\"Smith, John\""},
      {"The \"Boss\"", "\"The \"\"Boss\"\"\""},
      {"两行\n名字", "\"两行\n名字\""},
      {"=SUM(A1)", "'=SUM(A1)"},
      {"+86 138", "'+86 138"},
      {"-1", "'-1"},
      {"@cmd", "'@cmd"},
      {"\tTab", "'\tTab"},
      {"\rReturn", "\"'\rReturn\""},
      {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
      {"a=b", "a=b"},
      {"'=typed by hand", "''=typed by hand"},
      {"'plain", "'plain"},
      {"🎉 Zoë", "🎉 Zoë"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(CsvField(c.In), c.Out);
  }
}

std::vector<WinnerRow> AwkwardRows() {
  return {
      {"2026-12-15 20:01:02", "三等奖", "张三", "市场部", "/home/年会/名单.txt"},
      {"2026-12-15 20:01:09", "三等奖", "Smith, John", "Sales \"East\"", "/tmp/a,b.txt"},
      {"2026-12-15 20:02:00", "二等奖", "两行\n名字", "line\r\nbreak", ""},
      {"2026-12-15 20:03:00", "一等奖", "=SUM(A1)", "@cmd", "-x"},
      {"2026-12-15 20:04:00", "", "🎉", "", "+1"},
      {"2026-12-15 20:05:00", "特等奖", "'quoted", "\tindent", "\rcr"},
      {"2026-12-15 20:06:00", "'=", "'@x", "''-y", "'"},
  };
}

TEST(ParseWinners, ReadsBackEveryAwkwardRowExactly) {
  std::string bytes = "\xEF\xBB\xBF" + CsvHeader();
  for (const WinnerRow& row : AwkwardRows()) bytes += CsvRow(row);
  EXPECT_EQ(ParseWinners(bytes), AwkwardRows());
}

TEST(ParseWinners, ToleratesWhatAPersonMayHaveDoneToTheFile) {
  struct Case {
    const char* Title;
    std::string Bytes;
    std::vector<WinnerRow> Rows;
  } cases[] = {
      {"empty", "", {}},
      {"only the header", CsvHeader(), {}},
      {"blank lines and a missing line end",
       CsvHeader() + "\r\nt,p,张三,市场部,f\r\n\r\nt2,p2,李四",
       {{"t", "p", "张三", "市场部", "f"}, {"t2", "p2", "李四", "", ""}}},
      {"LF line ends, as an editor may save them", "h\nt,p,n,r,f\n", {{"t", "p", "n", "r", "f"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    EXPECT_EQ(ParseWinners(c.Bytes), c.Rows);
  }
}

// A stand-in for Qt's GBK decoder, which core does not link: the few characters the cases
// below use, and "?" for any other pair of bytes.
std::string FewGbkCharacters(std::string_view gbk) {
  static const std::pair<std::string_view, std::string_view> kTable[] = {
      {"\xD5\xC5", "张"}, {"\xC8\xFD", "三"}, {"\xC0\xEE", "李"}, {"\xCB\xC4", "四"},
      {"\xD2\xBB", "一"}, {"\xB5\xC8", "等"}, {"\xBD\xB1", "奖"}, {"\xCA\xD0", "市"},
      {"\xB3\xA1", "场"}, {"\xB2\xBF", "部"}, {"\xC3\xFB", "名"}, {"\xB5\xA5", "单"},
  };
  std::string utf8;
  for (std::size_t i = 0; i < gbk.size();) {
    if (static_cast<unsigned char>(gbk[i]) < 0x80) {
      utf8 += gbk[i++];
      continue;
    }
    std::string_view shown = "?";
    for (const auto& [bytes, text] : kTable)
      if (gbk.substr(i, 2) == bytes) shown = text;
    utf8 += shown;
    i += 2;
  }
  return utf8;
}

class RecordAsSavedAgain : public ::testing::Test {
 protected:
  void SetUp() override { SetRecordGbkDecoder(&FewGbkCharacters); }
  void TearDown() override { SetRecordGbkDecoder(nullptr); }
};

TEST_F(RecordAsSavedAgain, KeepsEveryWinnerWhateverTheHeaderAndEncoding) {
  const std::string gbkHeader =
      "\xCA\xB1\xBC\xE4,\xBD\xB1\xCF\xEE,\xC3\xFB\xD7\xD6,\xB1\xB8\xD7\xA2,"
      "\xC3\xFB\xB5\xA5\xCE\xC4\xBC\xFE,\xCB\xB5\xC3\xF7\r\n";
  const std::string gbkZhangSan =
      "2026/12/15 20:01,\xD2\xBB\xB5\xC8\xBD\xB1,\xD5\xC5\xC8\xFD,\xCA\xD0\xB3\xA1\xB2\xBF,"
      "\xC3\xFB\xB5\xA5.txt,\r\n";
  const WinnerRow zhangSan{"2026/12/15 20:01", "一等奖", "张三", "市场部", "名单.txt"};
  const WinnerRow liSi{"2026-12-15 20:02:00", "一等奖", "李四", "", "名单.txt"};
  const std::string utf8LiSi = CsvRow(liSi);
  struct Case {
    const char* Title;
    std::string Bytes;
    std::vector<WinnerRow> Rows;
  } cases[] = {
      {"the header deleted by hand", "\xEF\xBB\xBF" + CsvRow(liSi), {liSi}},
      {"the header deleted, without the byte-order mark", utf8LiSi + utf8LiSi, {liSi, liSi}},
      {"blank lines before the header", "\r\n \r\n" + CsvHeader() + utf8LiSi, {liSi}},
      {"saved again in GBK", gbkHeader + gbkZhangSan, {zhangSan}},
      {"saved again in GBK without its header", gbkZhangSan, {zhangSan}},
      {"UTF-8 winners added after a GBK save",
       gbkHeader + gbkZhangSan + utf8LiSi,
       {zhangSan, liSi}},
      {"a header a person renamed", "Time,Prize,Name\r\n" + utf8LiSi, {liSi}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    EXPECT_EQ(ParseWinners(c.Bytes), c.Rows);
  }
}

TEST(BytesToAppend, FollowsARecordWhoseHeaderWasDeleted) {
  const WinnerRow old{"2026-12-15 20:01:02", "三等奖", "张三", "市场部", "名单.txt"};
  const WinnerRow added{"2026-12-15 20:05:00", "三等奖", "李四", "", "名单.txt"};
  struct Case {
    const char* Title;
    std::string Record;
    std::string Added;
  } cases[] = {
      {"no header is added above the winners", CsvRow(old), CsvRow(added)},
      {"five fields to a row stay five", CsvRow(old, false), CsvRow(added, false)},
      {"a record of blank lines gets its header", "\r\n\r\n", CsvHeader() + CsvRow(added)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    EXPECT_EQ(BytesToAppend(c.Record, added), c.Added);
    EXPECT_EQ(ParseWinners(c.Record + BytesToAppend(c.Record, added)).back(), added);
  }
}

class WinnersRecordTest : public ::testing::Test {
 protected:
  TempFolder folder_{"tovrani-record"};
  const fs::path record_ = folder_.Path() / kWinnersRecordName;
};

TEST_F(WinnersRecordTest, EachRowIsInTheFileWhenTheAppendReturns) {
  const std::vector<WinnerRow> rows = AwkwardRows();
  AppendWinner(record_, rows[0]);
  EXPECT_EQ(ReadBytes(record_),
            "\xEF\xBB\xBF时间,奖项,名字,备注,名单文件,说明\r\n" + CsvRow(rows[0]));
  for (size_t i = 1; i < rows.size(); ++i) {
    AppendWinner(record_, rows[i]);
    EXPECT_EQ(ReadWinners(record_), std::vector<WinnerRow>(rows.begin(), rows.begin() + i + 1));
  }
}

TEST_F(WinnersRecordTest, AnEmptyFileGetsItsHeaderFirst) {
  WriteBytes(record_, "");
  AppendWinner(record_, AwkwardRows()[0]);
  EXPECT_EQ(ReadBytes(record_), "\xEF\xBB\xBF" + CsvHeader() + CsvRow(AwkwardRows()[0]));
}

// However a person or a cut write left the end of the record, the new row starts a line of
// its own, and nothing before it changes.
TEST_F(WinnersRecordTest, ARowNeverJoinsTheTextBeforeIt) {
  const std::string bom = "\xEF\xBB\xBF";
  const WinnerRow first{"t", "p", "Wang", "r", "f"};
  const WinnerRow open{"t", "p", "Wang", "r", "f\r\n"};  // its line end is in the open field
  const WinnerRow li{"t2", "p", "Li", "", "f"};
  struct Case {
    const char* Title;
    std::string Before;
    std::vector<WinnerRow> Rows;  // read back after Li's row
    bool NoteColumn = true;       // the record's header has 说明
  } cases[] = {
      {"a whole last line", bom + CsvHeader() + "t,p,Wang,r,f\r\n", {first, li}},
      {"an editor's LF", bom + CsvHeader() + "t,p,Wang,r,f\n", {first, li}},
      {"a lone CR", bom + CsvHeader() + "t,p,Wang,r,f\r", {first, li}},
      {"no line end after the last row", bom + CsvHeader() + "t,p,Wang,r,f", {first, li}},
      {"no line end after a header of five", bom + "时间,奖项,名字,备注,名单文件", {li}, false},
      {"no line end after a header of six", bom + "时间,奖项,名字,备注,名单文件,说明", {li}},
      {"a quoted field left open", bom + CsvHeader() + "t,p,Wang,r,\"f", {first, li}},
      {"an open field with a line break", bom + CsvHeader() + "t,p,Wang,r,\"f\r\n", {open, li}},
      {"only the byte-order mark", bom, {li}},
      {"empty", "", {li}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    WriteBytes(record_, c.Before);
    AppendWinner(record_, li);
    EXPECT_EQ(ReadWinners(record_), c.Rows);
    const std::string after = ReadBytes(record_);
    EXPECT_EQ(after.substr(0, c.Before.size()), c.Before);
    EXPECT_TRUE(after.ends_with(CsvRow(li, c.NoteColumn)));
    if (c.NoteColumn) {
      EXPECT_EQ(after.substr(0, 3 + CsvHeader().size()), bom + CsvHeader())
          << "the header is there once the record has a row";
    }
  }
}

// A batch of winners goes in with one write and one flush: after a failure none of its rows
// is in the record, after success all of them.
TEST_F(WinnersRecordTest, ABatchIsWrittenWholeOrNotAtAll) {
  const std::vector<WinnerRow> batch = AwkwardRows();
  ASSERT_GE(batch.size(), 3u);
  AppendWinner(record_, {"t0", "三等奖", "Wang", "r", "f"});
  const std::string before = ReadBytes(record_);
  FailNextWriteForTests(CsvRow(batch[0]).size() + 2, ENOSPC);  // into the second row
  EXPECT_THROW(AppendWinners(record_, batch), RecordWriteError);
  EXPECT_EQ(ReadBytes(record_), before);
  AppendWinners(record_, batch);
  const std::vector<WinnerRow> rows = ReadWinners(record_);
  ASSERT_EQ(rows.size(), batch.size() + 1);
  EXPECT_EQ(std::vector<WinnerRow>(rows.begin() + 1, rows.end()), batch);
}

// A record begun before the 说明 column keeps its header of five; a winner's row has five
// fields there, a void's six, and both read back.
TEST_F(WinnersRecordTest, AnOlderRecordKeepsItsFiveColumns) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string old = bom + "时间,奖项,名字,备注,名单文件\r\nt,p,Wang,r,f\r\n";
  WriteBytes(record_, old);
  const WinnerRow voided{"t2", "p", "Li", "市场部", "f", kAbsentNote};
  const WinnerRow again{"t3", "p", "Zhao", "", "f"};
  AppendWinners(record_, {voided, again});
  EXPECT_EQ(ReadBytes(record_), old + "t2,p,Li,市场部,f,作废：未到场\r\nt3,p,Zhao,,f\r\n");
  const std::vector<WinnerRow> rows = ReadWinners(record_);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], voided);
  EXPECT_EQ(rows[2], again);
  EXPECT_TRUE(IsVoid(rows[1]));
  EXPECT_FALSE(IsVoid(rows[2]));
}

TEST_F(WinnersRecordTest, ANewRecordHasTheNoteColumn) {
  AppendWinners(record_, {{"t", "p", "Wang", "r", "f"}, {"t", "p", "Li", "r", "f", kAbsentNote}});
  EXPECT_EQ(ReadBytes(record_),
            "\xEF\xBB\xBF时间,奖项,名字,备注,名单文件,说明\r\nt,p,Wang,r,f,\r\n"
            "t,p,Li,r,f,作废：未到场\r\n");
}

// A write that fails part-way (a full disk, a failing drive) takes its bytes away again, so
// that the row written once the disk has room again is whole and on a line of its own.
TEST_F(WinnersRecordTest, AFailedWriteLeavesNoHalfRow) {
  const std::string bom = "\xEF\xBB\xBF";
  const WinnerRow earlier{"t", "p", "Wang", "r", "f"};
  const WinnerRow li{"t2", "p", "Li", "", "f"};
  struct Case {
    const char* Title;
    std::string Before;
    std::vector<WinnerRow> Earlier;
  } cases[] = {
      {"a new record", "", {}},
      {"a record with a row", bom + CsvHeader() + CsvRow(earlier), {earlier}},
      {"a last line without its line end", bom + CsvHeader() + "t,p,Wang,r,f", {earlier}},
  };
  for (const Case& c : cases) {
    for (std::size_t written : {std::size_t{0}, std::size_t{1}, std::size_t{9}}) {
      SCOPED_TRACE(std::string(c.Title) + ", " + std::to_string(written) + " bytes written");
      WriteBytes(record_, c.Before);
      FailNextWriteForTests(written, ENOSPC);
      try {
        AppendWinner(record_, li);
        ADD_FAILURE() << "no error";
      } catch (const RecordWriteError& e) {
        EXPECT_EQ(e.Errno(), ENOSPC);
        EXPECT_EQ(e.Path(), record_);
        EXPECT_EQ(e.Step(), RecordStep::kWrite);
      }
      EXPECT_EQ(ReadBytes(record_), c.Before);
      AppendWinner(record_, li);
      std::vector<WinnerRow> rows = c.Earlier;
      rows.push_back(li);
      EXPECT_EQ(ReadWinners(record_), rows);
    }
  }
}

TEST_F(WinnersRecordTest, AFailedAppendSaysWhichFileAndWhy) {
  fs::create_directory(folder_.Path() / "folder.csv");
  struct Case {
    fs::path Record;
    int Errno;
  } cases[] = {
      {folder_.Path() / "missing" / kWinnersRecordName, ENOENT},
      {folder_.Path() / "folder.csv", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Record.string());
    try {
      AppendWinner(c.Record, AwkwardRows()[0]);
      ADD_FAILURE() << "no error";
    } catch (const RecordWriteError& e) {
      EXPECT_EQ(e.Path(), c.Record);
      EXPECT_EQ(e.Errno(), c.Errno);
    }
  }
#ifdef _WIN32
  // Windows ignores a folder's read-only attribute; a record marked read-only is refused.
  WriteBytes(record_, "");
  SetReadOnly(record_, true);
  EXPECT_THROW(AppendWinner(record_, AwkwardRows()[0]), RecordWriteError);
  SetReadOnly(record_, false);
  EXPECT_EQ(ReadBytes(record_), "");
#else
  if (!RunningAsRoot()) {  // root writes into read-only folders
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0555), 0);
    EXPECT_THROW(AppendWinner(record_, AwkwardRows()[0]), RecordWriteError);
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
  }
#endif
}

TEST_F(WinnersRecordTest, AMissingRecordHasNoRows) { EXPECT_TRUE(ReadWinners(record_).empty()); }

TEST_F(WinnersRecordTest, ArchivingKeepsEveryEarlierArchive) {
  AppendWinner(record_, AwkwardRows()[0]);
  const std::string first = ReadBytes(record_);
  const fs::path archived = ArchiveRecord(record_, "中奖记录-20261215-200000.csv");
  EXPECT_EQ(archived, folder_.Path() / u8"中奖记录-20261215-200000.csv");
  EXPECT_FALSE(fs::exists(record_));
  EXPECT_EQ(ReadBytes(archived), first);

  AppendWinner(record_, AwkwardRows()[1]);
  const fs::path second = ArchiveRecord(record_, "中奖记录-20261215-200000.csv");
  EXPECT_EQ(second, folder_.Path() / u8"中奖记录-20261215-200000-2.csv");
  EXPECT_EQ(ReadBytes(archived), first);
  EXPECT_EQ(ReadWinners(second), std::vector<WinnerRow>{AwkwardRows()[1]});
}

// What is at the archive's name when the move happens (made there a moment before, by another
// copy of the program, say) is never replaced: the move refuses the name and the next one is
// tried. Each way of moving is run, with each kind of thing that can hold a name.
TEST_F(WinnersRecordTest, AMoveNeverReplacesWhatHasTheName) {
  struct Way {
    const char* Name;
    int (*Move)(const fs::path&, const fs::path&);
  } ways[] = {
      {"MoveWithoutReplacing", MoveWithoutReplacing},
#ifndef _WIN32
      {"RenameNoReplace", RenameNoReplace},
      {"LinkThenUnlink", LinkThenUnlink},
#endif
  };
  const fs::path from = folder_.Path() / "from.csv";
  const fs::path to = folder_.Path() / "to.csv";
  for (const Way& way : ways) {
    SCOPED_TRACE(way.Name);
    WriteBytes(from, "record");
    WriteBytes(to, "an archive");
    EXPECT_EQ(way.Move(from, to), EEXIST);
    EXPECT_EQ(ReadBytes(from), "record");
    EXPECT_EQ(ReadBytes(to), "an archive");
    fs::remove(to);
    fs::create_directory(to);
    EXPECT_EQ(way.Move(from, to), EEXIST);
    EXPECT_TRUE(fs::is_directory(to));
    fs::remove(to);
#ifndef _WIN32
    fs::create_symlink(folder_.Path() / "nowhere", to);  // a link to nothing is a name taken
    EXPECT_EQ(way.Move(from, to), EEXIST);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(to)));
    fs::remove(to);
#endif
    EXPECT_EQ(way.Move(from, to), 0);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadBytes(to), "record");
    fs::remove(to);
  }
}

TEST_F(WinnersRecordTest, ArchivingTakesTheNextNameThatIsFree) {
  const std::string name = "中奖记录-20261215-200000.csv";
  WriteBytes(folder_.Path() / PathFromUtf8(name), "first");
  fs::create_directory(folder_.Path() / u8"中奖记录-20261215-200000-2.csv");
  WriteBytes(folder_.Path() / u8"中奖记录-20261215-200000-3.csv", "third");
  AppendWinner(record_, AwkwardRows()[0]);
  const std::string record = ReadBytes(record_);
  EXPECT_EQ(ArchiveRecord(record_, name), folder_.Path() / u8"中奖记录-20261215-200000-4.csv");
  EXPECT_EQ(ReadBytes(folder_.Path() / PathFromUtf8(name)), "first");
  EXPECT_EQ(ReadBytes(folder_.Path() / u8"中奖记录-20261215-200000-3.csv"), "third");
  EXPECT_EQ(ReadBytes(folder_.Path() / u8"中奖记录-20261215-200000-4.csv"), record);
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(WinnersRecordTest, AFailedArchiveSaysSo) {
  try {
    ArchiveRecord(record_, "中奖记录-x.csv");  // there is no record yet
    ADD_FAILURE() << "no error";
  } catch (const RecordWriteError& e) {
    EXPECT_EQ(e.Errno(), ENOENT);
    EXPECT_EQ(e.Path(), record_);
    EXPECT_EQ(e.Step(), RecordStep::kArchive);
  }
}

#ifdef _WIN32
// Excel holds a CSV file open without sharing it: adding a row and renaming the record both
// fail with a reason of their own, not as a read-only file, and the record stays as it was.
TEST_F(WinnersRecordTest, ARecordOpenInAnotherProgramIsSaidToBeBusy) {
  AppendWinner(record_, AwkwardRows()[0]);
  const std::string before = ReadBytes(record_);
  {
    const UnreadableForTests excel(record_);
    for (RecordStep step : {RecordStep::kWrite, RecordStep::kArchive}) {
      try {
        if (step == RecordStep::kWrite)
          AppendWinner(record_, AwkwardRows()[1]);
        else
          ArchiveRecord(record_, "中奖记录-x.csv");
        ADD_FAILURE() << "no error";
      } catch (const RecordWriteError& e) {
        EXPECT_EQ(e.Errno(), EBUSY);
        EXPECT_EQ(e.Step(), step);
      }
    }
  }
  EXPECT_EQ(ReadBytes(record_), before);
  EXPECT_FALSE(fs::exists(folder_.Path() / u8"中奖记录-x.csv"));
}
#endif

TEST(MarkEarlierWinners, MarksEveryEntryThatWonAsRepeatsAreCompared) {
  EntryPool pool;
  pool.Entries = {
      {"张三", "市场部"}, {"Tom", "Sales"}, {"张三", "技术部"}, {"李四", ""}, {"=SUM(A1)", "@cmd"}};
  pool.Drawn.assign(pool.Entries.size(), false);
  const std::vector<WinnerRow> winners = {{"t", "", "张三", "市场部", ""},
                                          {"t", "", "TOM", "sales", ""},
                                          {"t", "", "李四", "", ""},
                                          {"t", "", "=SUM(A1)", "@cmd", ""},
                                          {"t", "", "王五", "", ""}};
  const auto same = [](const std::string& s) { return s; };
  EXPECT_EQ(MarkEarlierWinners(pool, winners, same), 4u);
  EXPECT_EQ(pool.Drawn, (std::vector<bool>{true, true, false, true, true}));
  EXPECT_EQ(MarkEarlierWinners(pool, {}, same), 0u);
}

}  // namespace
}  // namespace tovrani
