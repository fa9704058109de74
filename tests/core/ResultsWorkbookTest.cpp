// The workbook HR takes home: read back by the program's own list reader and opened as a
// zip, it holds the standing winners and the voids as they were, every cell as text, with
// a bold, frozen header; a target that cannot take it is left as it was.
#include <expat.h>
#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/EntryPool.h"
#include "core/ExportFile.h"
#include "core/ResultsWorkbook.h"
#include "core/WinnersRecord.h"
#include "tests/SystemForTests.h"
#include "tests/TempFolder.h"
#include "tests/WorkbookMaker.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

WinnerRow Won(const char* prize, const char* name, const char* remark, const char* time) {
  return {time, prize, name, remark, "名单.xlsx", ""};
}
WinnerRow Voided(const WinnerRow& winner, const char* time) {
  WinnerRow row = winner;
  row.Time = time;
  row.Note = kAbsentNote;
  return row;
}

// An evening with what a spreadsheet would take for something else: a number with a
// leading 0, a name typed as a formula, a date, a percentage; a voided absentee and the
// replacement drawn for them.
std::vector<WinnerRow> Evening() {
  const WinnerRow absent = Won("一等奖", "赵六", "0456 行政部", "2026-12-15 20:05:09");
  return {
      Won("三等奖", "林晓", "0123", "2026-12-15 20:01:00"),
      Won("三等奖", "=1+1", "市场部", "2026-12-15 20:01:00"),
      Won("三等奖", "王芳", "2026-12-15", "2026-12-15 20:01:00"),
      absent,
      Voided(absent, "2026-12-15 20:05:40"),
      Won("一等奖", "欧阳娜娜", "技术部 50%", "2026-12-15 20:06:02"),
  };
}

// One part of the zip at `file`, inflated; empty when it is not there. The zip is read from
// memory: minizip's own file calls take a narrow name in the ANSI code page, which on Windows
// cannot name 抽奖结果 (path::string() is UTF-8 there).
std::string PartOf(const fs::path& file, const char* name) {
  std::ifstream in(file, std::ios::binary);
  zip_maker::Sink sink{std::string(std::istreambuf_iterator<char>(in), {}), 0};
  zlib_filefunc64_def functions{};
  functions.zopen64_file = zip_maker::Open;
  functions.zread_file = zip_maker::Read;
  functions.ztell64_file = zip_maker::Tell;
  functions.zseek64_file = zip_maker::Seek;
  functions.zclose_file = zip_maker::Close;
  functions.zerror_file = zip_maker::Error;
  functions.opaque = &sink;
  unzFile zip = unzOpen2_64("", &functions);
  if (zip == nullptr) return {};
  std::string bytes;
  if (unzLocateFile(zip, name, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
    char buffer[4096];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  return bytes;
}

// A sheet's rows as text: each cell's shared string, by row and column. A cell that is not
// a shared string (a number, a formula, an inline string) comes back as "<not text>".
std::vector<std::vector<std::string>> SheetText(const fs::path& file, const char* sheet) {
  std::vector<std::string> shared;
  const std::string strings = PartOf(file, "xl/sharedStrings.xml");
  const std::regex item("<si><t(?: [^>]*)?>([^<]*)</t></si>");
  for (auto it = std::sregex_iterator(strings.begin(), strings.end(), item);
       it != std::sregex_iterator(); ++it)
    shared.push_back((*it)[1]);
  std::vector<std::vector<std::string>> rows;
  const std::string xml = PartOf(file, sheet);
  const std::regex cell("<c r=\"([A-Z]+)([0-9]+)\"([^>]*?)(/>|>(.*?)</c>)");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator();
       ++it) {
    const std::size_t row = std::stoul((*it)[2]) - 1;
    const std::size_t column = static_cast<std::size_t>((*it)[1].str()[0] - 'A');
    if (rows.size() <= row) rows.resize(row + 1);
    if (rows[row].size() <= column) rows[row].resize(column + 1);
    const std::string attributes = (*it)[3];
    const std::string inner = (*it)[5];
    std::smatch value;
    const std::regex index("^<v>([0-9]+)</v>$");
    if (attributes.find("t=\"s\"") != std::string::npos && std::regex_match(inner, value, index) &&
        std::stoul(value[1]) < shared.size())
      rows[row][column] = shared[std::stoul(value[1])];
    else
      rows[row][column] = "<not text>";
  }
  return rows;
}

// Every part of the zip at `file`: its name and its bytes, inflated.
std::map<std::string, std::string> PartsOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  zip_maker::Sink sink{std::string(std::istreambuf_iterator<char>(in), {}), 0};
  zlib_filefunc64_def functions{};
  functions.zopen64_file = zip_maker::Open;
  functions.zread_file = zip_maker::Read;
  functions.ztell64_file = zip_maker::Tell;
  functions.zseek64_file = zip_maker::Seek;
  functions.zclose_file = zip_maker::Close;
  functions.zerror_file = zip_maker::Error;
  functions.opaque = &sink;
  std::map<std::string, std::string> parts;
  unzFile zip = unzOpen2_64("", &functions);
  if (zip == nullptr) return parts;
  for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
    char name[512];
    if (unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK)
      break;
    std::string& bytes = parts[name];
    char buffer[4096];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  return parts;
}

// An XML part read by expat, which refuses anything that is not well-formed XML 1.0 (a
// control character, U+FFFE, a broken byte): the error, or the text of each <t> in order.
struct ReadXml {
  std::string Error;
  std::vector<std::string> Texts;
};
ReadXml ReadStrictly(const std::string& xml) {
  struct State {
    ReadXml Read;
    bool InText = false;
  } state;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char**) {
        auto* s = static_cast<State*>(data);
        if (std::string_view(name) == "t") {
          s->InText = true;
          s->Read.Texts.emplace_back();
        }
      },
      [](void* data, const XML_Char* name) {
        if (std::string_view(name) == "t") static_cast<State*>(data)->InText = false;
      });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    auto* s = static_cast<State*>(data);
    if (s->InText) s->Read.Texts.back().append(text, static_cast<std::size_t>(length));
  });
  if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR)
    state.Read.Error = XML_ErrorString(XML_GetErrorCode(parser)) + std::string(" at line ") +
                       std::to_string(XML_GetCurrentLineNumber(parser));
  XML_ParserFree(parser);
  return state.Read;
}

// A string as a spreadsheet shows it: each "_xHHHH_" the character U+HHHH (ST_Xstring).
std::string AsShown(const std::string& text) {
  static const std::regex escape("_x([0-9A-Fa-f]{4})_");
  std::string shown;
  auto at = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), escape), end; it != end; ++it) {
    shown.append(at, (*it)[0].first);
    const auto c = static_cast<char32_t>(std::stoul((*it)[1], nullptr, 16));
    if (c < 0x80) {
      shown += static_cast<char>(c);
    } else if (c < 0x800) {
      shown += static_cast<char>(0xC0 | (c >> 6));
      shown += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      shown += static_cast<char>(0xE0 | (c >> 12));
      shown += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      shown += static_cast<char>(0x80 | (c & 0x3F));
    }
    at = (*it)[0].second;
  }
  shown.append(at, text.cend());
  return shown;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

class ResultsWorkbookTest : public ::testing::Test {
 protected:
  TempFolder folder_{"results-workbook"};
  fs::path Target() const { return folder_.Path() / u8"抽奖结果 2026-12-15.xlsx"; }
};

TEST_F(ResultsWorkbookTest, TheListReaderReadsTheStandingWinnersBackExactly) {
  WriteResultsWorkbook(Target(), Evening());
  const PoolBuild build = BuildPool(Target());
  EXPECT_EQ(build.NameColumn, "姓名");
  EXPECT_EQ(build.RemarkColumns, std::vector<std::string>{"备注"});
  const std::vector<Entry> expected = {
      {"林晓", "0123"}, {"=1+1", "市场部"}, {"王芳", "2026-12-15"}, {"欧阳娜娜", "技术部 50%"}};
  EXPECT_EQ(build.Pool.Entries, expected);
}

TEST_F(ResultsWorkbookTest, BothSheetsHoldTheirRowsInOrderAndEveryCellIsText) {
  WriteResultsWorkbook(Target(), Evening());
  const std::string book = PartOf(Target(), "xl/workbook.xml");
  const std::size_t winners = book.find("name=\"中奖名单\"");
  const std::size_t voided = book.find("name=\"作废\"");
  ASSERT_NE(winners, std::string::npos);
  ASSERT_NE(voided, std::string::npos);
  EXPECT_LT(winners, voided);

  using Rows = std::vector<std::vector<std::string>>;
  const Rows standing = {
      {"奖项", "姓名", "备注", "时间", "名单文件"},
      {"三等奖", "林晓", "0123", "2026-12-15 20:01:00", "名单.xlsx"},
      {"三等奖", "=1+1", "市场部", "2026-12-15 20:01:00", "名单.xlsx"},
      {"三等奖", "王芳", "2026-12-15", "2026-12-15 20:01:00", "名单.xlsx"},
      {"一等奖", "欧阳娜娜", "技术部 50%", "2026-12-15 20:06:02", "名单.xlsx"},
  };
  EXPECT_EQ(SheetText(Target(), "xl/worksheets/sheet1.xml"), standing);
  const Rows voids = {
      {"奖项", "姓名", "备注", "时间", "原因"},
      {"一等奖", "赵六", "0456 行政部", "2026-12-15 20:05:40", "未到场"},
  };
  EXPECT_EQ(SheetText(Target(), "xl/worksheets/sheet2.xml"), voids);
  // Nothing anywhere is a formula.
  for (const char* sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"})
    EXPECT_EQ(PartOf(Target(), sheet).find("<f>"), std::string::npos) << sheet;
}

TEST_F(ResultsWorkbookTest, TheHeaderIsBoldAndFrozenOnBothSheets) {
  WriteResultsWorkbook(Target(), Evening());
  // The header cells' style is the one whose font is bold; the rows' is the default.
  const std::string styles = PartOf(Target(), "xl/styles.xml");
  const std::regex fonts("<font>.*?</font>|<font/>");
  std::vector<bool> boldFonts;
  for (auto it = std::sregex_iterator(styles.begin(), styles.end(), fonts);
       it != std::sregex_iterator(); ++it)
    boldFonts.push_back(it->str().find("<b/>") != std::string::npos);
  std::smatch xfs;
  ASSERT_TRUE(std::regex_search(styles, xfs, std::regex("<cellXfs[^>]*>(.*?)</cellXfs>")));
  std::vector<std::size_t> fontOfStyle;
  const std::string cellXfs = xfs[1];
  const std::regex xf("<xf [^>]*fontId=\"([0-9]+)\"");
  for (auto it = std::sregex_iterator(cellXfs.begin(), cellXfs.end(), xf);
       it != std::sregex_iterator(); ++it)
    fontOfStyle.push_back(std::stoul((*it)[1]));
  auto bold = [&](std::size_t style) {
    return style < fontOfStyle.size() && fontOfStyle[style] < boldFonts.size() &&
           boldFonts[fontOfStyle[style]];
  };
  for (const char* sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
    SCOPED_TRACE(sheet);
    const std::string xml = PartOf(Target(), sheet);
    EXPECT_NE(xml.find("ySplit=\"1\""), std::string::npos);
    EXPECT_NE(xml.find("state=\"frozen\""), std::string::npos);
    const std::regex cell("<c r=\"[A-Z]+([0-9]+)\"(?: s=\"([0-9]+)\")?");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator();
         ++it) {
      const bool header = (*it)[1] == "1";
      const std::size_t style = (*it)[2].matched ? std::stoul((*it)[2]) : 0;
      EXPECT_EQ(bold(style), header) << it->str();
    }
  }
}

TEST_F(ResultsWorkbookTest, ColumnsAreWideEnoughForTheirChineseText) {
  std::vector<WinnerRow> rows = Evening();
  rows.push_back(Won("特别奖", "林晓明", "华东区销售一部客户服务中心", "2026-12-15 21:00:00"));
  WriteResultsWorkbook(Target(), rows);
  const std::string xml = PartOf(Target(), "xl/worksheets/sheet1.xml");
  std::map<int, double> widths;
  const std::regex col("<col min=\"([0-9]+)\" max=\"([0-9]+)\" width=\"([0-9.]+)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), col); it != std::sregex_iterator();
       ++it)
    for (int c = std::stoi((*it)[1]); c <= std::stoi((*it)[2]); ++c)
      widths[c] = std::stod((*it)[3]);
  // 13 Chinese characters: 26 columns of digits' width, not 13.
  EXPECT_GE(widths[3], 26);
  // The time, 19 narrow characters.
  EXPECT_GE(widths[4], 19);
  EXPECT_LT(widths[4], 26);
}

TEST(DisplayWidth, CountsEastAsianCharactersAsTwo) {
  struct Case {
    const char* Text;
    std::size_t Width;
  } const cases[] = {
      {"", 0},         {"Lin Xiao", 8}, {"林晓", 4}, {"技术部 50%", 10},
      {"ＡＢ", 4},      // full-width letters
      {"김민준", 6},    // Hangul
      {"\xE6\x9E", 2},  // a cut character: each byte one
      {"Zoë", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayWidth(c.Text), c.Width) << c.Text;
}

TEST_F(ResultsWorkbookTest, AnEveningWithoutVoidsStillHasItsVoidSheetWithTheHeader) {
  WriteResultsWorkbook(Target(), {Won("三等奖", "林晓", "市场部", "2026-12-15 20:01:00")});
  EXPECT_EQ(SheetText(Target(), "xl/worksheets/sheet2.xml"),
            (std::vector<std::vector<std::string>>{{"奖项", "姓名", "备注", "时间", "原因"}}));
}

TEST_F(ResultsWorkbookTest, TextAWorkbookCannotHoldBecomesAReplacementCharacter) {
  // A record edited by hand may hold anything: a control character, a broken byte.
  WriteResultsWorkbook(Target(), {Won("三等奖", "林\x01晓", "市场\xFF部", "2026-12-15 20:01:00")});
  const auto rows = SheetText(Target(), "xl/worksheets/sheet1.xml");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1], "林\uFFFD晓");
  EXPECT_EQ(rows[1][2], "市场\uFFFD部");
}

// Names a hand-edited record may hold: every XML part of the workbook is still well-formed
// (so Excel opens it), and each name reads back as typed, a character XML cannot carry as
// U+FFFD.
TEST_F(ResultsWorkbookTest, EveryPartIsWellFormedXmlAndEveryNameReadsBackAsTyped) {
  const struct {
    const char* Typed;
    const char* Shown;
  } cases[] = {
      {"_x0041_", "_x0041_"},
      {"a_x005F_b_X0041_", "a_x005F_b_X0041_"},
      {"_x00e9_ 和 _x12_", "_x00e9_ 和 _x12_"},
      {"张\xEF\xBF\xBE伟", "张\uFFFD伟"},  // U+FFFE
      {"张\xEF\xBF\xBF伟", "张\uFFFD伟"},  // U+FFFF
      {"林\x01\x0B\x1F晓", "林\uFFFD\uFFFD\uFFFD晓"},
      {"王\xED\xA0\x80芳", "王\uFFFD\uFFFD\uFFFD芳"},  // a lone surrogate, byte by byte
      {"王\xFF芳", "王\uFFFD芳"},
      {"tab\there, line\nbreak", "tab\there, line\nbreak"},
      {"<b>&amp;\"'", "<b>&amp;\"'"},
  };
  std::vector<WinnerRow> rows;
  for (const auto& c : cases) rows.push_back(Won("三等奖", c.Typed, "", "2026-12-15 20:01:00"));
  rows.push_back(Voided(rows.front(), "2026-12-15 20:02:00"));
  WriteResultsWorkbook(Target(), rows);

  const std::map<std::string, std::string> parts = PartsOf(Target());
  ASSERT_TRUE(parts.count("xl/sharedStrings.xml"));
  std::vector<std::string> strings;
  for (const auto& [name, bytes] : parts) {
    if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
    const ReadXml read = ReadStrictly(bytes);
    EXPECT_EQ(read.Error, "") << name;
    for (const std::string& text : read.Texts) strings.push_back(AsShown(text));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    EXPECT_NE(std::find(strings.begin(), strings.end(), std::string(c.Shown)), strings.end());
  }
}

// A target that cannot take the workbook: the organiser's file as it was, no temporary
// file beside it, and the error names the file with the reason.
TEST_F(ResultsWorkbookTest, ATargetThatCannotTakeTheWorkbookIsLeftAsItWas) {
  std::unique_ptr<UnreadableForTests> held;
  // Why a case cannot be made here: Excel holds the file open without sharing it, which only
  // Windows enforces; Windows ignores a folder's read-only attribute (only an access list
  // keeps a folder from being written), and root writes into read-only folders.
#ifdef _WIN32
  const char* const noLocks = nullptr;
  const char* const noReadOnlyFolders = "Windows ignores a folder's read-only attribute";
#else
  const char* const noLocks = "only Windows keeps a file that another program holds open";
  const char* const noReadOnlyFolders =
      RunningAsRoot() ? "root writes into read-only folders" : nullptr;
#endif
  struct Case {
    const char* Name;
    int Errno;
    const char* NotHere;  // null where the case can be made
    // Makes the target's situation; returns the target.
    std::function<fs::path(const fs::path& folder)> Make;
  } const cases[] = {
      {"ReadOnlyFile", EACCES, nullptr,
       [](const fs::path& folder) {
         const fs::path target = folder / u8"抽奖结果.xlsx";
         std::ofstream(target) << "old";
         SetReadOnly(target, true);
         return target;
       }},
      {"ReadOnlyFolder", EACCES, noReadOnlyFolders,
       [](const fs::path& folder) {
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
         return folder / u8"抽奖结果.xlsx";
       }},
      {"HeldOpenByExcel", EBUSY, noLocks,
       [&held](const fs::path& folder) {
         const fs::path target = folder / u8"抽奖结果.xlsx";
         std::ofstream(target) << "old";
         held = std::make_unique<UnreadableForTests>(target);
         return target;
       }},
      {"MissingFolder", ENOENT, nullptr,
       [](const fs::path& folder) { return folder / u8"已删除" / u8"抽奖结果.xlsx"; }},
      {"AFolderOfThatName", EISDIR, nullptr,
       [](const fs::path& folder) {
         fs::create_directory(folder / u8"抽奖结果.xlsx");
         return folder / u8"抽奖结果.xlsx";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.NotHere != nullptr) {
      std::cout << "[ SKIPPED  ] " << c.Name << ": " << c.NotHere << "\n";
      continue;
    }
    TempFolder folder("results-target");
    const fs::path target = c.Make(folder.Path());
    const std::vector<std::string> before = FilesIn(folder.Path());
    try {
      WriteResultsWorkbook(target, Evening());
      ADD_FAILURE() << "no error";
    } catch (const ExportWriteError& error) {
      EXPECT_EQ(error.Path(), target);
      EXPECT_EQ(error.Errno(), c.Errno);
    }
    held.reset();
    fs::permissions(folder.Path(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(FilesIn(folder.Path()), before);
    if (fs::is_regular_file(target)) {
      std::ifstream old(target);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
    }
  }
}

TEST_F(ResultsWorkbookTest, AFailureOfTheLibraryLeavesNothingAtTheTarget) {
  // The library's scratch file cannot be made: a folder that is not there.
  try {
    WriteResultsWorkbook(Target(), Evening(), folder_.Path() / "missing");
    ADD_FAILURE() << "no error";
  } catch (const ExportWriteError& error) {
    EXPECT_EQ(error.Path(), Target());
    EXPECT_EQ(error.Errno(), EIO);
  }
  EXPECT_TRUE(FilesIn(folder_.Path()).empty());
}

// A user named 张伟 has C:\Users\张伟\AppData\Local\Temp for the library's scratch files,
// and the organiser may keep the results in 年会 on the desktop.
TEST_F(ResultsWorkbookTest, FoldersWithChineseNamesTakeTheWorkbookAndTheScratchFiles) {
  const fs::path scratch = folder_.Path() / u8"张伟 临时";
  const fs::path target = folder_.Path() / u8"年会 结果" / u8"抽奖结果.xlsx";
  fs::create_directory(scratch);
  fs::create_directory(target.parent_path());
  WriteResultsWorkbook(target, Evening(), scratch);
  EXPECT_EQ(BuildPool(target).Pool.Entries.size(), 4u);
  EXPECT_EQ(SheetText(target, "xl/worksheets/sheet2.xml").size(), 2u);
  EXPECT_TRUE(FilesIn(scratch).empty());
}

TEST_F(ResultsWorkbookTest, AnExistingWorkbookIsReplacedWhole) {
  std::ofstream(Target()) << "an older export";
  WriteResultsWorkbook(Target(), Evening());
  EXPECT_EQ(BuildPool(Target()).Pool.Entries.size(), 4u);
  EXPECT_EQ(FilesIn(folder_.Path()).size(), 1u);
}

TEST(ByPrize, GroupsTheStandingWinnersByPrizeInTheOrderTheyWereDrawn) {
  const std::vector<WinnerRow> standing = ResultsOf(Evening()).Standing;
  const std::vector<PrizeWinners> prizes = ByPrize(standing);
  ASSERT_EQ(prizes.size(), 2u);
  EXPECT_EQ(prizes[0].Prize, "三等奖");
  EXPECT_EQ(prizes[0].Winners.size(), 3u);
  EXPECT_EQ(prizes[1].Prize, "一等奖");
  ASSERT_EQ(prizes[1].Winners.size(), 1u);
  EXPECT_EQ(prizes[1].Winners[0].Name, "欧阳娜娜");
}

TEST(EveningDate, IsTheDateOfTheFirstRow) {
  EXPECT_EQ(EveningDate(Evening()), "2026-12-15");
  EXPECT_EQ(EveningDate({}), "");
  EXPECT_EQ(EveningDate({Won("三等奖", "林晓", "", "晚上八点")}), "");
}

}  // namespace
}  // namespace tovrani
