// Lists straight from Excel: a workbook, a .csv file in any encoding, a TAB-separated text
// with a header row. The header is never drawn, only the columns it names reach the stage,
// a row without a name is not an entrant, and repeats are left out as in a text list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/EntryPool.h"
#include "core/FileReader.h"
#include "core/SheetList.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

const fs::path kSheets = fs::path(TOVRANI_TEST_DATA) / "sheets";

std::vector<Entry> Entries(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  std::vector<Entry> entries;
  for (const auto& [name, remark] : pairs) entries.push_back({name, remark});
  return entries;
}

TEST(BuildPoolFromSheets, EachKindOfSheetGivesItsEntrantsAndNothingElse) {
  struct Case {
    const char* File;
    TextEncoding Encoding;
    std::vector<Entry> Expected;
    std::string NameColumn;  // UTF-8, or GBK for the GBK file
    std::vector<std::size_t> NamelessRows;
  };
  const std::vector<Entry> numbered = Entries({{"林晓", "1023 市场部"},
                                               {"王芳", "20231001 技术部"},
                                               {"王芳", "1024 财务部"},
                                               {"Lin, Xiao", "1025 行政部"}});
  const Case cases[] = {
      // 工号,姓名,部门,手机: the phone numbers never come in; employee numbers as Excel shows them.
      {"header-numbers.xlsx", TextEncoding::Utf8, numbered, "姓名", {}},
      {"header-numbers.csv", TextEncoding::Utf8, numbered, "姓名", {}},
      {"utf8-bom.csv",
       TextEncoding::Utf8,
       Entries({{"林晓", "市场部, 一组"}, {"王芳", "技术部"}}),
       "姓名",
       {}},
      {"gbk.csv",
       TextEncoding::Gbk,
       Entries({{"\xC1\xD6\xCF\xFE", "\xCA\xD0\xB3\xA1\xB2\xBF, \xD2\xBB\xD7\xE9"},
                {"\xCD\xF5\xB7\xBC", "\xBC\xBC\xCA\xF5\xB2\xBF"}}),
       "\xD0\xD5\xC3\xFB",
       {}},
      // Without a header: the first column is the name, the others the remark.
      {"no-header.xlsx",
       TextEncoding::Utf8,
       Entries({{"林晓", "市场部"}, {"王芳", "技术部 主管"}, {"张三", ""}}),
       "",
       {}},
      {"empty-name.csv",
       TextEncoding::Utf8,
       Entries({{"林晓", "1023 市场部"}, {"王芳", "1025 财务部"}}),
       "姓名",
       {3}},
      {"empty-name.xlsx",
       TextEncoding::Utf8,
       Entries({{"林晓", "1023 市场部"}, {"王芳", "1025 财务部"}}),
       "姓名",
       {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const PoolBuild build = BuildPool(kSheets / c.File);
    EXPECT_EQ(build.Pool.Encoding, c.Encoding);
    EXPECT_EQ(build.Pool.Entries, c.Expected);
    EXPECT_EQ(build.Pool.Drawn, std::vector<bool>(c.Expected.size(), false));
    EXPECT_EQ(build.NameColumn, c.NameColumn);
    EXPECT_EQ(build.NamelessRows, c.NamelessRows);
  }
}

TEST(BuildPoolFromSheets, TheRemarkComesFromTheColumnsTheHeaderNames) {
  const PoolBuild build = BuildPool(kSheets / "header-numbers.xlsx");
  EXPECT_EQ(build.RemarkColumns, (std::vector<std::string>{"工号", "部门"}));
}

TEST(ParseList, ATabSheetWithAHeaderRowNeverDrawsTheHeader) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<Entry> Expected;
  } cases[] = {
      {"the header names the columns", "姓名\t部门\r\n林晓\t市场部\r\n",
       Entries({{"林晓", "市场部"}})},
      {"a phone column is left out", "工号\t姓名\t手机\t部门\n7\t林晓\t138\t市场部\n",
       Entries({{"林晓", "7 市场部"}})},
      {"an empty name cell is no entrant", "姓名\t部门\n\t市场部\n王芳\t技术部\n",
       Entries({{"王芳", "技术部"}})},
      {"without a header, as before", "林晓\t市场部\n王芳\t技术部\n",
       Entries({{"林晓", "市场部"}, {"王芳", "技术部"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ParseList(c.Bytes).Pool.Entries, c.Expected);
  }
}

// A title, a date or a note above the header is common in Chinese sheets: the header is
// looked for within the first rows, and what stands above it is no entrant.
TEST(ParseCsvList, TheHeaderIsFoundUnderATitle) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<Entry> Expected;
    std::string NameColumn;
  } cases[] = {
      {"a title alone in its first cell",
       "2026 年会抽奖名单\r\n工号,姓名,部门,手机\r\n7,林晓,市场部,13812345678\r\n",
       Entries({{"林晓", "7 市场部"}}), "姓名"},
      {"a title and a date",
       "2026 年会抽奖名单,,\n制表日期：2026-01-05,,\n,,\n姓名,部门,电话\n王芳,技术部,13912345678\n",
       Entries({{"王芳", "技术部"}}), "姓名"},
      {"a header in the fifth row", "a\nb\nc\nd\n姓名,部门\n王芳,技术部\n",
       Entries({{"王芳", "技术部"}}), "姓名"},
      {"a header lower down is an entrant's row", "a\nb\nc\nd\ne\n姓名,部门\n王芳,技术部\n",
       Entries({{"a", ""},
                {"b", ""},
                {"c", ""},
                {"d", ""},
                {"e", ""},
                {"姓名", "部门"},
                {"王芳", "技术部"}}),
       ""},
      {"fewer rows than the search, no header", "林晓,市场部\n王芳,技术部\n",
       Entries({{"林晓", "市场部"}, {"王芳", "技术部"}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const PoolBuild build = ParseCsvList(c.Bytes);
    EXPECT_EQ(build.Pool.Entries, c.Expected);
    EXPECT_EQ(build.NameColumn, c.NameColumn);
    EXPECT_EQ(build.Pool.Drawn.size(), c.Expected.size());
  }
  // A sheet saved as TAB-separated text, its title row padded with TABs as Excel saves it.
  EXPECT_EQ(ParseList("2026 年会抽奖名单\t\t\n姓名\t部门\t手机\n林晓\t市场部\t13812345678\n")
                .Pool.Entries,
            Entries({{"林晓", "市场部"}}));
}

// Without a header nothing names the columns: cells shaped like a mobile number or an
// identity card number are left out of the remark, and their columns are reported.
TEST(ParseCsvList, WithoutAHeaderPhoneAndIdentityNumbersAreLeftOut) {
  const PoolBuild build = ParseCsvList(
      "林晓,市场部,13812345678,11010519491231002X,1023\n"
      "王芳,技术部,+86 139-1234-5678,110105194912310021,1024\n"
      "张三,财务部,,,1025\n");
  EXPECT_EQ(build.Pool.Entries,
            Entries({{"林晓", "市场部 1023"}, {"王芳", "技术部 1024"}, {"张三", "财务部 1025"}}));
  EXPECT_EQ(build.LeftOutColumns, (std::vector<std::size_t>{3, 4}));
  EXPECT_TRUE(ParseCsvList("姓名,手机\n林晓,13812345678\n").LeftOutColumns.empty());
}

TEST(SheetList, PhoneAndIdentityNumbersAreKnownByTheirShape) {
  const struct {
    const char* Cell;
    bool Private;
  } cases[] = {
      {"13812345678", true},
      {"138 1234 5678", true},
      {"138-1234-5678", true},
      {"+86 13812345678", true},
      {"+8613812345678", true},
      {"110105194912310021", true},
      {"11010519491231002X", true},
      {"11010519491231002x", true},
      {"23812345678", false},   // not from 1
      {"1381234567", false},    // ten digits
      {"138123456789", false},  // twelve
      {"+1 3812345678", false},
      {"1101051949123100", false},
      {"11010519491231002Y", false},
      {"20231001", false},
      {"市场部", false},
      {"", false},
      {"1.38123E+10", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikePrivateNumber(c.Cell), c.Private) << c.Cell;
}

TEST(ParseCsvList, RepeatsAreLeftOutAsInATextListAndUtf16IsRead) {
  // "Tom" and "TOM" in the same department are one person.
  const PoolBuild repeats = ParseCsvList("姓名,部门\r\nTom,Sales\r\nTOM,sales\r\n王芳,\r\n");
  EXPECT_EQ(repeats.Pool.Entries, Entries({{"Tom", "Sales"}, {"王芳", ""}}));
  EXPECT_EQ(repeats.Duplicates, Entries({{"TOM", "sales"}}));

  // Excel's "Unicode 文本" as a .csv: UTF-16 with its byte-order mark.
  const std::string utf16(
      "\xFF\xFE"
      "A\0,\0B\0\r\0\n\0",
      12);
  const PoolBuild wide = ParseCsvList(utf16);
  EXPECT_EQ(wide.Pool.Encoding, TextEncoding::Utf8);
  EXPECT_EQ(wide.Pool.Entries, Entries({{"A", "B"}}));
}

TEST(ParseCsvList, RowsWithBytesThatAreNotTextAreListed) {
  // A UTF-8 file with one stray byte in row 3, and a GBK file with a lead byte and no trail.
  const PoolBuild utf8 =
      ParseCsvList("姓名,部门\r\n林晓,市场部\r\n王\xFF芳,技术部\r\n周雨桐,财务部\r\n");
  EXPECT_EQ(utf8.Pool.Encoding, TextEncoding::Utf8);
  EXPECT_EQ(utf8.UnreadableLines, std::vector<std::size_t>{3});
  const PoolBuild gbk = ParseCsvList("\xD0\xD5\xC3\xFB,x\r\n\xC1\xD6\xCF\xFE,a\r\nb\xFF,c\r\n");
  EXPECT_EQ(gbk.Pool.Encoding, TextEncoding::Gbk);
  EXPECT_EQ(gbk.UnreadableLines, std::vector<std::size_t>{3});
  EXPECT_EQ(gbk.Pool.Entries.size(), 2u);
}

TEST(BuildPoolFromSheets, AnOldWorkbookIsRefusedWithItsOwnProblem) {
  try {
    BuildPool(kSheets / "old.xls");
    FAIL() << "an .xls file was read";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Problem(), FileProblem::kOldWorkbook);
  }
}

TEST(SheetNames, WorkbooksAndCsvFilesAreKnownByTheirNames) {
  EXPECT_TRUE(IsWorkbookName("名单.xlsx"));
  EXPECT_TRUE(IsWorkbookName("名单.XLSX"));
  EXPECT_TRUE(IsWorkbookName("old.xls"));
  EXPECT_FALSE(IsWorkbookName("名单.txt"));
  EXPECT_FALSE(IsWorkbookName("xlsx"));
  EXPECT_TRUE(IsCsvName("名单.CSV"));
  EXPECT_FALSE(IsCsvName("名单.csv.txt"));
}

}  // namespace
}  // namespace tovrani
