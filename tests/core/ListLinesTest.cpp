// The lines of a list file: where they end, how they are numbered, and how many there may be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ListLines.h"

namespace tovrani {
namespace {

struct Line {
  std::string Text;
  size_t Number;
  bool Tab;
  friend bool operator==(const Line&, const Line&) = default;
};

void PrintTo(const Line& line, std::ostream* out) {
  *out << line.Number << ':' << ::testing::PrintToString(line.Text) << (line.Tab ? " TAB" : "");
}

std::vector<Line> LinesOf(const std::string& bytes) {
  std::vector<Line> lines;
  ForEachLine(bytes, [&](std::string_view text, size_t number, bool tab) {
    lines.push_back({std::string(text), number, tab});
    return true;
  });
  return lines;
}

TEST(ForEachLine, HandsOnEveryNonEmptyLineWithItsNumberAndWhetherItHoldsATab) {
  const std::string longLine(40, 'n');
  struct Case {
    const char* Title;
    std::string Bytes;
    std::vector<Line> Lines;
  } cases[] = {
      {"nothing", "", {}},
      {"LF, CR LF and a lone CR",
       "a\nb\r\nc\rd",
       {{"a", 1, false}, {"b", 2, false}, {"c", 3, false}, {"d", 4, false}}},
      {"empty lines are counted, not handed on", "\n\r\n\ra\n\n", {{"a", 4, false}}},
      {"CR CR LF is an empty line between", "a\r\r\nb", {{"a", 1, false}, {"b", 3, false}}},
      {"a line of blanks is still a line", " \t\n", {{" \t", 1, true}}},
      {"TABs and other control bytes",
       "a\tb\n\x01\x0B\x0C x",
       {{"a\tb", 1, true}, {"\x01\x0B\x0C x", 2, false}}},
      {"a break beyond the first eight bytes",
       longLine + "\t\r\n" + longLine,
       {{longLine + "\t", 1, true}, {longLine, 2, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    EXPECT_EQ(LinesOf(c.Bytes), c.Lines);
  }
}

TEST(ForEachLine, StopsWhenAskedTo) {
  std::vector<size_t> numbers;
  ForEachLine("a\nb\nc\n", [&](std::string_view, size_t number, bool) {
    numbers.push_back(number);
    return number < 2;
  });
  EXPECT_EQ(numbers, (std::vector<size_t>{1, 2}));
}

TEST(EstimateLines, CountsTheLargerOfLineFeedsAndCarriageReturnsPlusOne) {
  // Long enough that the counts of sixteen-byte blocks are added up more than once.
  std::string crlf, lf, mixed;
  for (int i = 0; i < 3000; ++i) {
    crlf += "name remark\r\n";
    lf += "name\n";
    mixed += i % 3 == 0 ? "x\r" : "x\n";
  }
  struct Case {
    const char* Title;
    std::string Bytes;
    size_t Estimate;
  } cases[] = {
      {"nothing", "", 1}, {"one line without a break", "a", 1},    {"CR LF", crlf, 3001},
      {"LF", lf, 3001},   {"lone CRs and LFs mixed", mixed, 2001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    EXPECT_EQ(EstimateLines(c.Bytes), c.Estimate);
  }
}

TEST(EveryLineHoldsATab, OnlyWhenEveryLineOfMoreThanBlanksHoldsOne) {
  struct Case {
    std::string Bytes;
    bool Every;
  } cases[] = {
      {"a\tb\nc\td\n", true}, {"a\tb\n\n \t \nc\td", true}, {"a\tb\nc d\n", false}, {"", false},
      {"\n \n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(EveryLineHoldsATab(c.Bytes), c.Every);
  }
}

TEST(TrimBlanks, TrimsSpacesTabsAndControlBytesOnly) {
  EXPECT_EQ(TrimBlanks(" \t\x01 a b\x7F \r"), "a b\x7F");
  EXPECT_EQ(TrimBlanks("\xA1\xA1x\xA1\xA1"), "\xA1\xA1x\xA1\xA1");  // a GBK full-width space
  EXPECT_EQ(TrimBlanks(" \t "), "");
}

}  // namespace
}  // namespace tovrani
