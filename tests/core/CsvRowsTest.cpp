// How .csv bytes become rows: RFC 4180 quoting, every kind of line end, the line each row
// starts on, and quoting gone wrong read without losing a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CsvRows.h"
#include "core/ListHeader.h"
#include "tests/FileBytes.h"

namespace tovrani {
namespace {

// Feeds bytes to ParseCsvRows and compares the rows it hands to its visitor, each with the line it
// starts on, against the expected ones. RowsOf gathers those calls into a vector that most checks
// here compare whole. A table of short inputs covers quoting, line ends and encodings, one test
// for each entry. Separate tests cover the column limit, files read from disk and a visitor that
// empties the cells it is given.
struct Row {
  std::size_t Number;
  std::vector<std::string> Cells;
  friend bool operator==(const Row&, const Row&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace. A
// failed comparison then shows the line number and the cells instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.Number << ':' << ::testing::PrintToString(row.Cells);
}

std::vector<Row> RowsOf(std::string_view bytes) {
  std::vector<Row> rows;
  ParseCsvRows(bytes, [&](std::size_t number, std::vector<std::string>& cells) {
    // The cells are copied, so the gathered rows do not depend on what the parser does with its
    // vector after the call.
    rows.push_back({number, cells});
  });
  return rows;
}

struct CsvCase {
  const char* Title;
  std::string Bytes;
  std::vector<Row> Rows;
};

// GBK 林晓 and 市场部.
const std::string kLinXiao = "\xC1\xD6\xCF\xFE";
const std::string kShiChangBu = "\xCA\xD0\xB3\xA1\xB2\xBF";
// GBK characters whose trail bytes are ASCII letters and punctuation: 丂 (81 40) and
// 乗 (81 5C, a backslash's byte).
const std::string kGbkTrailAt = "\x81\x40";
const std::string kGbkTrailBackslash = "\x81\x5C";

const CsvCase kCases[] = {
    {"plain fields", "a,b,c\nd,e,f\n", {{1, {"a", "b", "c"}}, {2, {"d", "e", "f"}}}},
    {"CR LF line ends", "a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
    {"lone CR line ends", "a,b\rc,d\r", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
    {"mixed line ends", "a\r\nb\rc\nd", {{1, {"a"}}, {2, {"b"}}, {3, {"c"}}, {4, {"d"}}}},
    {"a last line without a line end", "a,b\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
    {"empty file", "", {}},
    {"only line ends", "\r\n\n\r", {}},
    {"empty lines skipped, numbers kept", "a\n\n\nb\n", {{1, {"a"}}, {4, {"b"}}}},
    {"a row of empty cells is skipped", "a\n,,,\n , \t,\nb", {{1, {"a"}}, {4, {"b"}}}},
    {"empty cells kept inside a row", ",b,,d,", {{1, {"", "b", "", "d", ""}}}},
    {"spaces are part of a field", " a , b ", {{1, {" a ", " b "}}}},
    {"quoted comma", "\"Lin, Xiao\",Sales", {{1, {"Lin, Xiao", "Sales"}}}},
    {"doubled quotes", "\"say \"\"hi\"\"\",x", {{1, {"say \"hi\"", "x"}}}},
    {"empty quoted field", "\"\",x,\"\"", {{1, {"", "x", ""}}}},
    {"line breaks inside quotes count as lines",
     "\"a\nb\",c\n\"d\r\ne\r\"\nf",
     {{1, {"a\nb", "c"}}, {3, {"d\r\ne\r"}}, {6, {"f"}}}},
    {"a quoted field at the very end", "a,\"b\"", {{1, {"a", "b"}}}},
    {"quote inside an unquoted field is a character", "ab\"c,d\"", {{1, {"ab\"c", "d\""}}}},
    {"text after a closing quote is kept",
     "\"ab\"cd,e\n\"x\" ,y",
     {{1, {"abcd", "e"}}, {2, {"x ", "y"}}}},
    {"a quote after a leading space is a character", " \"a,b\"", {{1, {" \"a", "b\""}}}},
    {"an unclosed quote loses no row",
     "a,\"bc\nd,e\nf",
     {{1, {"a", "\"bc"}}, {2, {"d", "e"}}, {3, {"f"}}}},
    {"a quote closed lines later takes them into the cell, as in Excel",
     "\"x\"\"y\",\"z\n\"\"w\",v",
     {{1, {"x\"y", "z\n\"w", "v"}}}},
    {"an unclosed quote after pairs of quotes",
     "\"x\"\"y\",\"z\n\"\"w\"\"\nv",
     {{1, {"x\"y", "\"z"}}, {2, {"w\"\""}}, {3, {"v"}}}},
    {"a lone quote at the end", "a,\"", {{1, {"a", "\""}}}},
    {"UTF-8 byte-order mark skipped",
     "\xEF\xBB\xBF姓名,部门\n林晓,市场部",
     {{1, {"姓名", "部门"}}, {2, {"林晓", "市场部"}}}},
    {"GBK cells stay bytes", kLinXiao + "," + kShiChangBu + "\r\n", {{1, {kLinXiao, kShiChangBu}}}},
    {"GBK characters with ASCII trail bytes stay whole",
     "\"" + kGbkTrailBackslash + "\"\"\"," + kGbkTrailAt + "\n" + kGbkTrailAt,
     {{1, {kGbkTrailBackslash + "\"", kGbkTrailAt}}, {2, {kGbkTrailAt}}}},
    {"NUL bytes are data", std::string("a\0b,c", 5), {{1, {std::string("a\0b", 3), "c"}}}},
};

class CsvRowsTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvRowsTest, ReadsRowsAsExcelDoes) { EXPECT_EQ(RowsOf(GetParam().Bytes), GetParam().Rows); }

INSTANTIATE_TEST_SUITE_P(Cases, CsvRowsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CsvCase>& info) {
                           // GoogleTest takes only letters, digits and underscores in a test name
                           // and wants each name once, so two titles that differ only in
                           // punctuation would clash. "quoted comma" becomes quoted_comma.
                           std::string name;
                           // The cast in the loop matters for bytes above 127: where char is
                           // signed they are negative, and isalnum is undefined for those.
                           for (const char c : std::string(info.param.Title))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(CsvRows, DropsCellsBeyondExcelsLastColumn) {
  // This many commas part kMostSheetColumns + 11 cells, so "last" lands well beyond the limit.
  std::string line(kMostSheetColumns + 10, ',');
  line.insert(0, "name");
  line += "last";
  const std::vector<Row> rows = RowsOf(line + "\nnext");
  ASSERT_EQ(rows.size(), 2u);
  // The empty cells up to the limit are kept; only those after it go.
  EXPECT_EQ(rows[0].Cells.size(), kMostSheetColumns);
  EXPECT_EQ(rows[0].Cells.front(), "name");
  // The cut cells must not spill into the following row or shift its line number.
  EXPECT_EQ(rows[1], (Row{2, {"next"}}));
}

// Files as Excel saves "CSV (逗号分隔)" in GBK and "CSV UTF-8" with its byte-order mark.
TEST(CsvRows, ReadsExcelsCsvFiles) {
  const std::filesystem::path sheets = std::filesystem::path(TOVRANI_TEST_DATA) / "sheets";
  const std::vector<Row> utf8 = RowsOf(ReadBytes(sheets / "utf8-bom.csv"));
  const std::vector<Row> expected = {{1, {"姓名", "部门", "手机"}},
                                     {2, {"林晓", "市场部, 一组", "13812345678"}},
                                     {3, {"王芳", "技术部", "13900001111"}}};
  // Comparing whole rows also shows that the byte-order mark is gone from the first heading and
  // that the quoted comma did not split the department.
  EXPECT_EQ(utf8, expected);
  const std::vector<Row> gbk = RowsOf(ReadBytes(sheets / "gbk.csv"));
  // An assertion that ends the test, because the lines below index into these rows.
  ASSERT_EQ(gbk.size(), 3u);
  EXPECT_EQ(gbk[1].Cells[0], kLinXiao);
  EXPECT_EQ(gbk[1].Cells[1], kShiChangBu + ", \xD2\xBB\xD7\xE9");  // 市场部, 一组
  // ParseCsvRows converts nothing, so the headings are still GBK bytes and the encoding has to be
  // passed along.
  const std::optional<HeaderColumns> header = RecogniseHeader(gbk[0].Cells, TextEncoding::Gbk);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->Name, 0u);
  EXPECT_EQ(header->Remark, std::vector<std::size_t>{1});
  // An empty cell between filled ones keeps its place, so the later columns do not move left.
  EXPECT_EQ(RowsOf(ReadBytes(sheets / "empty-name.csv"))[2], (Row{3, {"1024", "", "技术部"}}));
}

TEST(CsvRows, VisitorMayTakeTheCells) {
  std::vector<std::string> taken;
  // The visitor gets the vector by non-const reference and may move from it or clear it. The
  // second row must still arrive complete, so the parser cannot count on finding the cells as it
  // left them.
  ParseCsvRows("a,b\nc,d\n", [&](std::size_t, std::vector<std::string>& cells) {
    taken.push_back(std::move(cells[0]));
    cells.clear();
  });
  EXPECT_EQ(taken, (std::vector<std::string>{"a", "c"}));
}

}  // namespace
}  // namespace tovrani
