// The winners record: fields a spreadsheet reads back exactly and never runs, rows on the
// disk when the append returns, the archive of an evening, and earlier winners kept out.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/WinnersRecord.h"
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

class WinnersRecordTest : public ::testing::Test {
 protected:
  TempFolder folder_{"tovrani-record"};
  const fs::path record_ = folder_.Path() / kWinnersRecordName;
};

TEST_F(WinnersRecordTest, EachRowIsInTheFileWhenTheAppendReturns) {
  const std::vector<WinnerRow> rows = AwkwardRows();
  AppendWinner(record_, rows[0]);
  EXPECT_EQ(ReadBytes(record_), "\xEF\xBB\xBF时间,奖项,名字,备注,名单文件\r\n" + CsvRow(rows[0]));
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
