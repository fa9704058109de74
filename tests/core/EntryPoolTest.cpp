// How list files become pools: line ends, trimming, the name / remark split, repeats,
// and the two encodings a list may be in.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/EntryPool.h"
#include "tests/TempFolder.h"

namespace tovrani {

// Entries print as their two texts when a comparison fails.
void PrintTo(const Entry& entry, std::ostream* out) {
  *out << '(' << ::testing::PrintToString(entry.Name) << ", "
       << ::testing::PrintToString(entry.Remark) << ')';
}

namespace {

// GBK bytes of the names the cases use, spelled out so the source file stays UTF-8.
const std::string kZhangSan = "\xD5\xC5\xC8\xFD";            // 张三
const std::string kShiChangBu = "\xCA\xD0\xB3\xA1\xB2\xBF";  // 市场部
const std::string kLiSi = "\xC0\xEE\xCB\xC4";                // 李四
const std::string kJiShuBu = "\xBC\xBC\xCA\xF5\xB2\xBF";     // 技术部
const std::string kZhuGuan = "\xD6\xF7\xB9\xDC";             // 主管
const std::string kWangWu = "\xCD\xF5\xCE\xE5";              // 王五
// GBK's own two-byte wide space. The table expects it to stay inside a name, so only ASCII blanks
// part a name from its remark.
const std::string kFullWidthSpace = "\xA1\xA1";
const std::string kBom = "\xEF\xBB\xBF";

// One row of the ParseList table: the raw bytes of a list and what must come out of them. The
// drawn flags have no field because the test derives them from the number of entries.
struct ListCase {
  const char* Title;
  std::string Bytes;
  // Texts are expected in the list's own encoding, byte for byte: a GBK list gives GBK names, with
  // no conversion to UTF-8 while parsing.
  std::vector<Entry> Entries;
  // A repeat is listed with the spelling of its own line, not that of the entry it repeats: "Tom
  // Sales" then "TOM sales" leaves Tom in the pool and TOM here. Something that occurs three times
  // is listed twice.
  std::vector<Entry> Duplicates;
  TextEncoding Encoding;
};

std::vector<ListCase> ListCases() {
  // Five lines, of which the third is empty and the last repeats the first, so three entries and
  // one duplicate come out. The two spaces before the last word of the second line belong to the
  // remark and must survive.
  const std::string example = kZhangSan + " " + kShiChangBu + "\n" + kLiSi + "\t" + kJiShuBu +
                              "  " + kZhuGuan + "\n\n" + kWangWu + "\n" + kZhangSan + " " +
                              kShiChangBu + "\n";
  const std::vector<Entry> exampleEntries = {
      {kZhangSan, kShiChangBu}, {kLiSi, kJiShuBu + "  " + kZhuGuan}, {kWangWu, ""}};
  const std::vector<Entry> exampleDuplicates = {{kZhangSan, kShiChangBu}};
  // Swaps each line feed for another line end, one byte at a time. That cannot split a GBK
  // character, whose second byte is 0x40 or higher and so never equals a line feed.
  auto withEnds = [](std::string s, const std::string& end) {
    std::string out;
    for (char c : s) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  // Some literals are split in two because a hex escape takes in every hex digit that follows:
  // "\x1F" joined to "a" would read as one longer escape. The NUL row gives its length, 5, since a
  // plain C string would end after the first letter. Two rows mark the limit for bad bytes behind
  // a byte-order mark: with "a \xFF" the list is still UTF-8 and the mark is dropped, while with
  // "a \xFF\xFE" it is taken as GBK and the mark stays in the name.
  return {
      {"the documented example", example, exampleEntries, exampleDuplicates, TextEncoding::Gbk},
      {"CR LF line ends", withEnds(example, "\r\n"), exampleEntries, exampleDuplicates,
       TextEncoding::Gbk},
      {"lone CR line ends", withEnds(example, "\r"), exampleEntries, exampleDuplicates,
       TextEncoding::Gbk},
      {"mixed line ends",
       "a\r\nb\rc\nd",
       {{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}},
       {},
       TextEncoding::Gbk},
      {"CR CR LF is an empty line between",
       "a\r\r\nb",
       {{"a", ""}, {"b", ""}},
       {},
       TextEncoding::Gbk},
      {"empty file", "", {}, {}, TextEncoding::Gbk},
      {"only empty lines", "\n\r\n\r\n\n", {}, {}, TextEncoding::Gbk},
      {"no line break at the end", "a x", {{"a", "x"}}, {}, TextEncoding::Gbk},
      {"one line break at the end gives no extra line",
       "a x\n",
       {{"a", "x"}},
       {},
       TextEncoding::Gbk},
      {"outer blanks trimmed, inner spaces of the remark kept",
       "  " + kZhangSan + "\t" + kShiChangBu + "  Mgr ",
       {{kZhangSan, kShiChangBu + "  Mgr"}},
       {},
       TextEncoding::Gbk},
      {"control bytes count as blanks",
       "\x01\x1F"
       "a\x02 \x03remark\x7F\x04",
       {{"a", "remark\x7F"}},
       {},
       TextEncoding::Gbk},
      {"TAB separates and inner TABs become spaces",
       "a\tb\tc",
       {{"a", "b c"}},
       {},
       TextEncoding::Gbk},
      {"runs of separators before the remark", "a \t \tb", {{"a", "b"}}, {}, TextEncoding::Gbk},
      {"a name alone", kWangWu, {{kWangWu, ""}}, {}, TextEncoding::Gbk},
      {"the full-width space is no separator",
       kZhangSan + kFullWidthSpace + kShiChangBu,
       {{kZhangSan + kFullWidthSpace + kShiChangBu, ""}},
       {},
       TextEncoding::Gbk},
      {"a blank-only record is dropped, not an invisible entrant",
       "a\n \t \n\t\n\x01\nb",
       {{"a", ""}, {"b", ""}},
       {},
       TextEncoding::Gbk},
      {"ASCII letters are folded",
       "Tom Sales\nTOM sales\ntom SALES x",
       {{"Tom", "Sales"}, {"tom", "SALES x"}},
       {{"TOM", "sales"}},
       TextEncoding::Gbk},
      {"same name, other remark",
       kZhangSan + " A\n" + kZhangSan + " B",
       {{kZhangSan, "A"}, {kZhangSan, "B"}},
       {},
       TextEncoding::Gbk},
      {"a repeat differing only in separators",
       "a b  c\na\tb\t\tc\n a  b  c ",
       {{"a", "b  c"}},
       {{"a", "b  c"}, {"a", "b  c"}},
       TextEncoding::Gbk},
      {"repeats are reported in file order",
       "x 1\ny 2\ny 2\nx 1\nx 1",
       {{"x", "1"}, {"y", "2"}},
       {{"y", "2"}, {"x", "1"}, {"x", "1"}},
       TextEncoding::Gbk},
      {"name and remark are compared apart",
       "ab c\na bc",
       {{"ab", "c"}, {"a", "bc"}},
       {},
       TextEncoding::Gbk},
      // 丄 (81 41) and 乤 (81 61) differ only in the case of an ASCII-looking second byte.
      {"a GBK second byte is never folded",
       "\x81\x41 x\n\x81\x61 x",
       {{"\x81\x41", "x"}, {"\x81\x61", "x"}},
       {},
       TextEncoding::Gbk},
      {"folding goes on after a GBK character",
       "\x81\x41Z x\n\x81\x41z x",
       {{"\x81\x41Z", "x"}},
       {{"\x81\x41z", "x"}},
       TextEncoding::Gbk},
      {"UTF-8 list folds every ASCII letter",
       "张A x\n张a x",
       {{"张A", "x"}},
       {{"张a", "x"}},
       TextEncoding::Utf8},
      {"UTF-8 byte-order mark is not text",
       kBom + "张三 市场部\n张三 市场部",
       {{"张三", "市场部"}},
       {{"张三", "市场部"}},
       TextEncoding::Utf8},
      {"byte-order mark with ASCII only is UTF-8",
       kBom + "Tom",
       {{"Tom", ""}},
       {},
       TextEncoding::Utf8},
      {"byte-order mark before a stray byte is still UTF-8",
       kBom + "a \xFF",
       {{"a", "\xFF"}},
       {},
       TextEncoding::Utf8},
      {"byte-order mark before mostly malformed bytes stays text",
       kBom + "a \xFF\xFE",
       {{kBom + "a", "\xFF\xFE"}},
       {},
       TextEncoding::Gbk},
      {"pure ASCII is GBK", "Tom Sales", {{"Tom", "Sales"}}, {}, TextEncoding::Gbk},
      {"overlong UTF-8 is GBK", "\xC0\xAF x", {{"\xC0\xAF", "x"}}, {}, TextEncoding::Gbk},
      {"UTF-8 surrogate is GBK", "\xED\xA0\x80 x", {{"\xED\xA0\x80", "x"}}, {}, TextEncoding::Gbk},
      {"above U+10FFFF is GBK",
       "\xF4\x90\x80\x80 x",
       {{"\xF4\x90\x80\x80", "x"}},
       {},
       TextEncoding::Gbk},
      {"truncated UTF-8 at the end is GBK",
       "张 \xE5\xBC",
       {{"张", "\xE5\xBC"}},
       {},
       TextEncoding::Gbk},
      {"four-byte UTF-8 is UTF-8",
       "\xF0\x9F\x8E\x89 x",
       {{"\xF0\x9F\x8E\x89", "x"}},
       {},
       TextEncoding::Utf8},
      {"NUL bytes are kept as bytes",
       std::string("a\0b c", 5),
       {{std::string("a\0b", 3), "c"}},
       {},
       TextEncoding::Gbk},
      {"long names fold beyond eight bytes",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{ x\n"
       "abcdefghijklmnopqrstuvwxyz@[`{ X",
       {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{", "x"}},
       {{"abcdefghijklmnopqrstuvwxyz@[`{", "X"}},
       TextEncoding::Gbk},
      {"folding leaves the neighbours of the letters alone",
       "@ [\n` {",
       {{"@", "["}, {"`", "{"}},
       {},
       TextEncoding::Gbk},
  };
}

TEST(KeepEntries, KeepsTheFlaggedEntriesInOrderWithTheirDrawnFlags) {
  EntryPool pool;
  pool.Entries = {{"甲", "1"}, {"乙", "2"}, {"丙", "3"}, {"丁", "4"}};
  // The drawn flags run parallel to the entries, so both must shrink together. Flags false, true,
  // true keep positions 1 and 2, whose drawn flags are true and false; position 3 has no flag and
  // goes, although it was drawn.
  pool.Drawn = {false, true, false, true};
  KeepEntries(pool, {false, true, true});  // a flag missing is an entry left out
  EXPECT_EQ(pool.Entries, (std::vector<Entry>{{"乙", "2"}, {"丙", "3"}}));
  EXPECT_EQ(pool.Drawn, (std::vector<bool>{true, false}));
  // No flags at all empties the pool. Eligibility flags read the other way, where an empty list
  // stands for everyone, so one must not be handed on as the other.
  KeepEntries(pool, {});
  EXPECT_TRUE(pool.Entries.empty());
  EXPECT_TRUE(pool.Drawn.empty());
}

TEST(ParseList, TableOfListFiles) {
  // The checks in this loop are non-fatal, so one failing row does not hide the rows after it, and
  // the trace puts the row's title into the failure.
  for (const ListCase& c : ListCases()) {
    SCOPED_TRACE(c.Title);
    const PoolBuild build = ParseList(c.Bytes);
    EXPECT_EQ(build.Pool.Entries, c.Entries);
    EXPECT_EQ(build.Duplicates, c.Duplicates);
    EXPECT_EQ(build.Pool.Encoding, c.Encoding);
    // A freshly parsed pool has exactly one drawn flag for each entry, all false; a flag too many
    // or too few fails here as well.
    EXPECT_EQ(build.Pool.Drawn, std::vector<bool>(c.Entries.size(), false));
  }
}

TEST(ParseList, VeryLongLineStaysOneEntry) {
  std::string line(20'000'000, 'x');
  // The blank at index 7 leaves seven letters for the name. The remark is the rest without those
  // seven and the blank: 20,000,000 - 8 = 19,999,992 bytes.
  line[7] = ' ';
  const PoolBuild build = ParseList(line + "\n");
  ASSERT_EQ(build.Pool.Entries.size(), 1u);
  EXPECT_EQ(build.Pool.Entries[0].Name, "xxxxxxx");
  EXPECT_EQ(build.Pool.Entries[0].Remark.size(), line.size() - 8);
}

TEST(ParseList, ManyEntriesKeepOrderAndFindEveryRepeat) {
  // Enough entries to outgrow the table sized from a mixed-line-end estimate.
  std::string bytes;
  for (int i = 0; i < 5000; ++i) {
    bytes += 'N';
    bytes += std::to_string(i);
    // Even numbers end in LF and odd ones in CR. Digits always stand between two line ends here,
    // so no CR meets an LF and each counts as a line end of its own.
    bytes += i % 2 ? '\r' : '\n';
  }
  // Every seventh name comes again with a small n, so it is found only if letter case is folded.
  // The multiples of 7 from 0 to 4998 are 714 + 1 = 715 repeats, and the second of them is n7,
  // still in its own spelling.
  for (int i = 0; i < 5000; i += 7) {
    bytes += 'n';
    bytes += std::to_string(i);
    bytes += "\r\n";
  }
  const PoolBuild build = ParseList(bytes);
  ASSERT_EQ(build.Pool.Entries.size(), 5000u);
  EXPECT_EQ(build.Pool.Entries[4999].Name, "N4999");
  ASSERT_EQ(build.Duplicates.size(), 715u);
  EXPECT_EQ(build.Duplicates[1].Name, "n7");
}

TEST(ParseList, BinaryBytesNeverBreakTheBuild) {
  std::string bytes;
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. The
  // multiplication wraps modulo 2^32, which is well defined for unsigned numbers.
  uint32_t state = 12345;
  for (int i = 0; i < 200'000; ++i) {
    state = state * 1103515245u + 12345u;
    // The top byte is used because the low bits of this kind of generator repeat after short
    // periods.
    bytes += static_cast<char>(state >> 24);
  }
  const PoolBuild build = ParseList(bytes);
  // Whatever the bytes are, a record with nothing in its name must not become an entry. How many
  // entries come out is left open.
  for (const Entry& e : build.Pool.Entries) EXPECT_FALSE(e.Name.empty());
}

std::string DataFile(const std::string& name) {
  return std::string(TOVRANI_TEST_DATA) + "/lists/" + name;
}

// The same list is stored three ways, and the expected texts follow the encoding of each file: GBK
// bytes for the first, UTF-8 for the other two, with the byte-order mark gone from the third.
TEST(BuildPool, ReadsTheExampleInEveryEncoding) {
  struct Case {
    const char* File;
    TextEncoding Encoding;
    std::vector<Entry> Entries;
  } cases[] = {
      {"example-gbk-crlf.txt",
       TextEncoding::Gbk,
       {{kZhangSan, kShiChangBu}, {kLiSi, kJiShuBu + "  " + kZhuGuan}, {kWangWu, ""}}},
      {"example-utf8.txt",
       TextEncoding::Utf8,
       {{"张三", "市场部"}, {"李四", "技术部  主管"}, {"王五", ""}}},
      {"example-utf8-bom.txt",
       TextEncoding::Utf8,
       {{"张三", "市场部"}, {"李四", "技术部  主管"}, {"王五", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const PoolBuild build = BuildPool(DataFile(c.File));
    EXPECT_EQ(build.Pool.Encoding, c.Encoding);
    EXPECT_EQ(build.Pool.Entries, c.Entries);
    // Fatal on purpose of the next line, which reads element 0 and would run past the end of an
    // empty vector.
    ASSERT_EQ(build.Duplicates.size(), 1u);
    EXPECT_EQ(build.Duplicates[0], c.Entries[0]);
  }
}

TEST(BuildPool, BuildingTwiceGivesTheSamePool) {
  const PoolBuild first = BuildPool(DataFile("example-utf8.txt"));
  const PoolBuild second = BuildPool(DataFile("example-utf8.txt"));
  EXPECT_EQ(first.Pool.Entries, second.Pool.Entries);
  // Three entries, three clear flags: a build starts with nobody drawn and carries nothing over
  // from the build before it.
  EXPECT_EQ(second.Pool.Drawn, std::vector<bool>(3, false));
}

TEST(BuildPool, UnreadableFilesNameTheFullPathAndTheProblem) {
  const TempFolder folder("tovrani-pool");
  std::filesystem::create_directories(folder.Path() / "sub");
  const std::filesystem::path previous = std::filesystem::current_path();
  // The missing file is given by a relative name, so the working directory has to be the folder
  // for the full path in the error to be predictable. It is a setting of the whole process, hence
  // the saved value.
  std::filesystem::current_path(folder.Path());
  struct Case {
    std::filesystem::path Path;
    std::filesystem::path FullPath;
    FileProblem Problem;
  } cases[] = {
      {"missing.txt", folder.Path() / "missing.txt", FileProblem::kMissing},
      {folder.Path() / "sub", folder.Path() / "sub", FileProblem::kFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FullPath.string());
    try {
      BuildPool(c.Path);
      // Without this line a call that throws nothing would let the case pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.Path(), c.FullPath);
      EXPECT_EQ(e.Problem(), c.Problem);
    }
  }
  // Other tests in the process share the working directory, so it goes back before the folder
  // object is destroyed at the end of the body. An ASSERT in the loop above would return early and
  // skip this.
  std::filesystem::current_path(previous);
}

// Bytes of a UTF-16 file: a byte-order mark, then each code unit in the given order.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Code units are written one by one without pairing surrogates, which lets a case hold half a
  // pair.
  for (char16_t u : text) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    // Braces build a string of exactly these two bytes, zero included: a little-endian "a" is 61
    // 00. Parentheses would pick the constructor that takes a count and a character.
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

// No encoding is held, because both tests that use these rows expect UTF-8 for all of them.
struct UnicodeCase {
  const char* Title;
  std::string Bytes;
  std::vector<Entry> Entries;
  // Line numbers count from 1 and include empty lines, so they match what an editor shows.
  std::vector<size_t> UnreadableLines;
};

TEST(ParseList, Utf16ListsBecomeUtf8) {
  const std::u16string sheet = u"张三\t市场部\r\n李四\t技术部\r\n";
  const std::vector<Entry> sheetEntries = {{"张三", "市场部"}, {"李四", "技术部"}};
  const UnicodeCase cases[] = {
      {"little-endian, as Excel saves it", Utf16(sheet, false), sheetEntries, {}},
      {"big-endian", Utf16(sheet, true), sheetEntries, {}},
      {"a character beyond the basic plane", Utf16(u"\U0001F389 x", false), {{"🎉", "x"}}, {}},
      {"an unpaired high surrogate",
       Utf16(u"a\nb\xD800"
             u"c x\n",
             false),
       {{"a", ""}, {"b�c", "x"}},
       {2}},
      {"an unpaired low surrogate on the third line",
       Utf16(u"a\r\rb\xDC00", true),
       {{"a", ""}, {"b�", ""}},
       {3}},
      {"an odd last byte", Utf16(u"a\nb", false) + "\x41", {{"a", ""}, {"b�", ""}}, {2}},
      {"only the mark", Utf16(u"", false), {}, {}},
  };
  for (const UnicodeCase& c : cases) {
    SCOPED_TRACE(c.Title);
    const PoolBuild build = ParseList(c.Bytes);
    EXPECT_EQ(build.Pool.Encoding, TextEncoding::Utf8);
    EXPECT_EQ(build.Pool.Entries, c.Entries);
    EXPECT_EQ(build.UnreadableLines, c.UnreadableLines);
  }
}

// The separator is chosen for the list as a whole. If every line that is not blank holds a TAB,
// names end at the first TAB and may contain spaces; a single line without one sends all lines
// back to the first blank, so "John Smith" becomes John with the remark "Smith Sales". A TAB at
// the very end counts too, even though the remark after it is empty. Two TABs between columns
// leave two spaces in the remark.
TEST(ParseList, TabSeparatedSheetsKeepNamesWithSpacesWhole) {
  struct Case {
    const char* Title;
    std::string Bytes;
    std::vector<Entry> Entries;
  } cases[] = {
      {"every line holds a TAB",
       "John Smith\tSales\r\nMary Ann Lee\tR&D  Lab\r\n",
       {{"John Smith", "Sales"}, {"Mary Ann Lee", "R&D  Lab"}}},
      {"further columns join the remark with spaces",
       "John Smith\tSales\t\tBeijing\t\n",
       {{"John Smith", "Sales  Beijing"}}},
      {"an empty remark column",
       "John Smith\t\nMary Lee\tHR\n",
       {{"John Smith", ""}, {"Mary Lee", "HR"}}},
      {"blank lines do not count", "John Smith\tSales\n\n \t \n", {{"John Smith", "Sales"}}},
      {"one line without a TAB keeps the first-space rule",
       "John Smith\tSales\nMary Lee HR\n",
       {{"John", "Smith Sales"}, {"Mary", "Lee HR"}}},
      {"spaces only keep the first-space rule", "John Smith Sales\n", {{"John", "Smith Sales"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    EXPECT_EQ(ParseList(c.Bytes).Pool.Entries, c.Entries);
  }
}

TEST(ParseList, AFewBadBytesNeverTurnTheWholeListToMojibake) {
  // In UTF-8 the byte E9 opens a three-byte character, but here a blank or a line end follows it,
  // so it is malformed. The entry keeps the raw byte, unlike a UTF-16 list, where a replacement
  // character is put in.
  const std::string latin1Jose = "Jos\xE9";
  const UnicodeCase cases[] = {
      {"a Latin-1 name in a UTF-8 list",
       "张三 市场部\n\n" + latin1Jose + " Sales\n李四 技术部\n王五\n",
       {{"张三", "市场部"}, {latin1Jose, "Sales"}, {"李四", "技术部"}, {"王五", ""}},
       {3}},
      {"a repeat of an unreadable line is not reported twice",
       latin1Jose + "\n张三 市场部\n李四 技术部\n王五 财务部\n" + latin1Jose + "\n",
       {{latin1Jose, ""}, {"张三", "市场部"}, {"李四", "技术部"}, {"王五", "财务部"}},
       {1}},
  };
  for (const UnicodeCase& c : cases) {
    SCOPED_TRACE(c.Title);
    const PoolBuild build = ParseList(c.Bytes);
    EXPECT_EQ(build.Pool.Encoding, TextEncoding::Utf8);
    EXPECT_EQ(build.Pool.Entries, c.Entries);
    EXPECT_EQ(build.UnreadableLines, c.UnreadableLines);
  }
}

// The UTF-8 check looks at many bytes at once, so each boundary case is tried at every
// offset within a name, with long well-formed lines around it that keep the list UTF-8.
TEST(ParseList, MalformedUtf8IsFoundAtEveryOffset) {
  const std::string around = "张三李四王五赵六钱七孙八周九吴十郑十一冯十二陈十三褚十四卫十五";
  const struct {
    const char* Title;
    std::string Bytes;
  } malformed[] = {
      {"a stray continuation byte", "\x80"},  {"a lead byte without its continuation", "\xE4\xB8"},
      {"C0 and C1 never occur", "\xC1\xBF"},  {"an overlong three-byte form", "\xE0\x9F\xBF"},
      {"a surrogate", "\xED\xA0\x80"},        {"an overlong four-byte form", "\xF0\x8F\xBF\xBF"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"}, {"F5 and above never occur", "\xF5\x80\x80\x80"},
  };
  for (const auto& m : malformed) {
    // Forty offsets move the sequence through every position within a block of 8, 16 or 32 bytes,
    // and across the border between two blocks.
    for (size_t offset = 0; offset < 40; ++offset) {
      SCOPED_TRACE(std::string(m.Title) + " at " + std::to_string(offset));
      std::string name(offset, 'x');
      name += m.Bytes;
      // The character after the sequence starts with a lead byte, so it cannot supply the
      // continuation byte that "\xE4\xB8" lacks.
      name += "张三";
      std::string bytes = around;
      bytes += "\n";
      bytes += name;
      bytes += "\n";
      bytes += around;
      // One more character makes the last line differ from the first. Otherwise it would be a
      // repeat, and the pool would hold two entries instead of three.
      bytes += "二";
      const PoolBuild build = ParseList(bytes);
      EXPECT_EQ(build.Pool.Encoding, TextEncoding::Utf8);
      ASSERT_EQ(build.Pool.Entries.size(), 3u);
      EXPECT_EQ(build.Pool.Entries[1].Name, name);
      EXPECT_EQ(build.UnreadableLines, std::vector<size_t>{2});
    }
  }
}

TEST(ParseList, WellFormedUtf8AtEveryOffsetIsReadable) {
  // These sit on the borders of what is allowed: the first and last characters of the encoded
  // lengths, and the neighbours of the surrogate range. Together with the malformed cases they pin
  // each limit from both sides.
  const std::string wellFormed[] = {
      "\xC2\x80",          // U+0080
      "\xDF\xBF",          // U+07FF
      "\xE0\xA0\x80",      // U+0800
      "\xED\x9F\xBF",      // U+D7FF
      "\xEE\x80\x80",      // U+E000
      "\xEF\xBF\xBF",      // U+FFFF
      "\xF0\x90\x80\x80",  // U+10000
      "\xF4\x8F\xBF\xBF",  // U+10FFFF
  };
  for (const std::string& character : wellFormed) {
    for (size_t offset = 0; offset < 40; ++offset) {
      SCOPED_TRACE(std::to_string(offset));
      // The character last of all, too, where nothing follows it.
      for (const std::string after : {"", "张三"}) {
        std::string name(offset, 'x');
        name += character;
        name += after;
        // The line in front keeps the tested character away from the start of the list, and its
        // name differs from the tested ones, so two entries are certain.
        const PoolBuild build = ParseList("李四 技术部\n" + name);
        EXPECT_EQ(build.Pool.Encoding, TextEncoding::Utf8);
        ASSERT_EQ(build.Pool.Entries.size(), 2u);
        // U+0080 is a control character and U+FFFF a noncharacter, yet both must come through
        // unchanged, neither trimmed as a blank nor reported.
        EXPECT_EQ(build.Pool.Entries[1].Name, name);
        EXPECT_TRUE(build.UnreadableLines.empty());
      }
    }
  }
}

TEST(ParseList, GbkListsStayGbkAndReportBytesOutsideTheCodePage) {
  struct Case {
    const char* Title;
    std::string Bytes;
    std::vector<size_t> UnreadableLines;
  } cases[] = {
      {"a clean list", kZhangSan + " " + kShiChangBu + "\r\n" + kLiSi + " " + kJiShuBu, {}},
      {"the euro sign is text", kZhangSan + " \x80", {}},
      {"0xFF is not", kZhangSan + " x\r\n" + kLiSi + "\xFF " + kJiShuBu + "\r\n", {2}},
      {"a lead byte without its trail byte",
       kZhangSan + "\r\n\r\n" + kLiSi + "\xB2 " + kJiShuBu + "\r\n" + kWangWu + " \xCA",
       {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    const PoolBuild build = ParseList(c.Bytes);
    EXPECT_EQ(build.Pool.Encoding, TextEncoding::Gbk);
    EXPECT_EQ(build.UnreadableLines, c.UnreadableLines);
  }
}

// The refusal belongs to BuildPool. ParseList takes any bytes and even keeps a NUL inside a name,
// so code that calls it directly gets no such check.
TEST(BuildPool, RefusesASpreadsheetOrAnyBinaryFileAsNotText) {
  const TempFolder folder("tovrani-pool");
  const std::filesystem::path sheet = folder.Path() / "名单.txt";
  // The unnamed stream closes at the end of this statement, so the bytes are on disk before
  // BuildPool opens the file. The length 27 is needed because the text holds NUL bytes: 8 bytes of
  // header and 19 of name.
  std::ofstream(sheet, std::ios::binary)
      << std::string("PK\x03\x04\x14\0\x06\0[Content_Types].xml", 27);
  try {
    BuildPool(sheet);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.Problem(), FileProblem::kNotText);
    EXPECT_EQ(e.Path(), sheet);
  }
}

TEST(BuildPool, ReadsAUtf16ListAndReportsItsUnreadableLines) {
  const TempFolder folder("tovrani-pool");
  const std::filesystem::path list = folder.Path() / "unicode.txt";
  // Half of the bytes of a TAB or a line end are zero in UTF-16, yet this file must be read and
  // not refused as binary.
  std::ofstream(list, std::ios::binary)
      << Utf16(u"姓名\t部门\r\n张三\t市场部\r\n李\xDC00四\t技术部\r\n", false);
  const PoolBuild build = BuildPool(list);
  EXPECT_EQ(build.Pool.Encoding, TextEncoding::Utf8);
  // Its header row names the columns, and is no entrant.
  EXPECT_EQ(build.Pool.Entries, (std::vector<Entry>{{"张三", "市场部"}, {"李�四", "技术部"}}));
  EXPECT_EQ(build.UnreadableLines, std::vector<size_t>{3});
}

}  // namespace
}  // namespace tovrani
