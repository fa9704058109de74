// Reading .xlsx workbooks: sheets saved by LibreOffice and openpyxl, workbooks of unusual
// shapes made here, and every kind of bad workbook refused with the file named.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "core/XlsxReader.h"
#include "platform/FileMessages.h"
#include "tests/FileBytes.h"
#include "tests/WorkbookMaker.h"

namespace tovrani {
namespace {

// Tests the workbook reader with tables of cases: workbooks with the rows they must give, and bad
// ones with the FileProblem they must raise. The bytes come from saved files in this folder or are
// built in memory as zip parts, cells and compound files by the helpers below. RowsOf and
// RowsOfFile gather what the reader hands to its visitor into a vector, which is compared as a
// whole, so a missing, extra or misplaced row fails the case. Refusals arrive as FileError
// exceptions, and the tests at the end check the messages made from them.
const std::filesystem::path kSheets = std::filesystem::path(TOVRANI_TEST_DATA) / "sheets";

struct Row {
  // The row's number in the sheet, not its place in the results: a skipped blank row shows as a
  // gap in the numbers.
  std::size_t Number;
  std::vector<std::string> Cells;
  // Lets EXPECT_EQ compare whole vectors of rows, by number and by each cell's text.
  friend bool operator==(const Row&, const Row&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace. A
// failed comparison then shows a row as its number, a colon and its cells, such as 1:{ "7" },
// instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.Number << ':' << ::testing::PrintToString(row.Cells);
}

// Reads a workbook held in memory. The name book.xlsx is not opened; it is the one a FileError
// carries, and the refusal test looks for it. Exceptions from the reader pass through to the
// caller, and the rows gathered until then are lost.
std::vector<Row> RowsOf(std::string_view bytes, const XlsxLimits& limits = {}) {
  std::vector<Row> rows;
  ParseXlsxRows(
      bytes, "book.xlsx",
      [&](std::size_t number, std::vector<std::string>& cells) {
        // The cells are copied, which leaves the reader's own vector as it was; taking them by
        // move is tested separately.
        rows.push_back({number, cells});
      },
      limits);
  return rows;
}

// The same gathering for a file on disk, so that opening and reading the file is tested too. No
// limits are passed, so the reader's defaults apply.
std::vector<Row> RowsOfFile(const std::filesystem::path& file) {
  std::vector<Row> rows;
  ReadXlsxRows(file, [&](std::size_t number, std::vector<std::string>& cells) {
    rows.push_back({number, cells});
  });
  return rows;
}

// --- Workbooks saved by spreadsheet programs -------------------------------------------

struct FileCase {
  const char* File;
  std::vector<Row> Rows;
};

// The rows show what the reader promises about gaps. In header-numbers.xlsx row 4 is blank: it
// isn't delivered, and the next row still has number 5. In empty-name.xlsx an empty cell between
// filled ones is kept as "". Rows are not padded to one width: the last row of no-header.xlsx has
// one cell where the others have two.
const FileCase kFileCases[] = {
    {"header-numbers.xlsx",
     {{1, {"工号", "姓名", "部门", "手机"}},
      {2, {"1023", "林晓", "市场部", "13812345678"}},
      {3, {"20231001", "王芳", "技术部", "13900001111"}},
      {5, {"1024", "王芳", "财务部", "13700002222"}},
      {6, {"1025", "Lin, Xiao", "行政部", "13600003333"}}}},
    {"no-header.xlsx", {{1, {"林晓", "市场部"}}, {2, {"王芳", "技术部 主管"}}, {3, {"张三"}}}},
    {"empty-name.xlsx",
     {{1, {"工号", "姓名", "部门"}},
      {2, {"1023", "林晓", "市场部"}},
      {3, {"1024", "", "技术部"}},
      {4, {"1025", "王芳", "财务部"}}}},
    // Rich text joined; a text formula's result; LibreOffice's booleans are numbers; the
    // formula 0.1+0.2 as Excel shows it; a date as its day number; an error as its code.
    {"features.xlsx",
     {{1, {"姓名", "部门", "在职", "计算", "入职日期"}},
      {2, {"林晓", "市场部", "1", "0.3", "45292"}},
      {5, {"王芳", "技术部", "0", "#N/A", "1.5"}}}},
    // The first sheet is hidden; the list is sheet2.xml, in inline strings, with booleans.
    {"tab-order.xlsx",
     {{1, {"Name", "Dept", "Active"}},
      {2, {"林晓", "市场部", "TRUE"}},
      {3, {"王芳", "", "FALSE"}},
      {5, {"1023"}}}},
};

// There is no try here: a file the reader refuses throws out of the loop and ends the test at that
// file.
TEST(XlsxReader, ReadsWorkbooksOfSpreadsheetPrograms) {
  for (const FileCase& c : kFileCases) EXPECT_EQ(RowsOfFile(kSheets / c.File), c.Rows) << c.File;
}

// --- Workbooks of unusual shapes -------------------------------------------------------

struct ShapeCase {
  const char* Title;
  // The zip entries with their names and contents; they are zipped only when the test runs the
  // case.
  std::vector<ZipPart> Parts;
  std::vector<Row> Rows;
};

// Builds one cell element: Cell("A1", "<v>0</v>", "s") gives <c r="A1" t="s"><v>0</v></c>. With no
// type the t attribute is left out, which the format reads as a number. The inner text is put in
// as raw XML, so callers escape it themselves, or leave it broken on purpose.
std::string Cell(const std::string& reference, const std::string& inner,
                 const std::string& type = "") {
  return "<c r=\"" + reference + "\"" + (type.empty() ? "" : " t=\"" + type + "\"") + ">" + inner +
         "</c>";
}

// Works on its own copy of the parts. A part's name changes only when it equals the searched text
// as a whole, while in the contents each occurrence is replaced, in all parts. So one call can
// rename a part or edit the XML, such as cutting off its closing tags.
std::vector<ZipPart> Renamed(std::vector<ZipPart> parts, const std::string& from,
                             const std::string& to) {
  for (ZipPart& part : parts) {
    if (part.Name == from) part.Name = to;
    std::string::size_type at;
    // Each search starts again from the beginning, so the loop ends only when the new text doesn't
    // contain the old one and the old one isn't empty. Changing only upper and lower case is fine,
    // because find tells them apart.
    while ((at = part.Bytes.find(from)) != std::string::npos)
      part.Bytes.replace(at, from.size(), to);
  }
  return parts;
}

// Places are worked out as follows. D3 and then b3 give "", "2", "", "4": order and letter case
// don't matter, and columns without a cell become empty. Without references a cell takes the next
// column, so the cell after E4 lands in F, and a row without a number after row 4 becomes row 5.
std::vector<ShapeCase> ShapeCases() {
  // Values are shown as a spreadsheet shows them: 2.0231001E7 becomes 20231001 and
  // 0.30000000000000004 becomes 0.3, while 1E+20 stays. Shared string 7 in a workbook that has one
  // gives an empty cell, not a refusal. Rows whose cells are empty or hold only white space are
  // dropped. The broken XML after the sheet's data must go unnoticed, because reading stops before
  // it.
  return {
      {"phonetic guides left out, rich text joined",
       WorkbookParts(
           "<row r=\"1\">" + Cell("A1", "<v>0</v>", "s") + Cell("B1", "<v>1</v>", "s") + "</row>",
           {"<r><t>林</t></r><r><rPr><b/></rPr><t>晓</t></r><rPh sb=\"0\" eb=\"2\">"
            "<t>リン</t></rPh><phoneticPr fontId=\"1\"/>",
            "<t xml:space=\"preserve\"> 市场部 </t>"}),
       {{1, {"林晓", " 市场部 "}}}},
      {"inline strings with runs and phonetic guides",
       WorkbookParts(
           "<row r=\"2\">" +
           Cell("A2", "<is><r><t>王</t></r><r><t>芳</t></r><rPh><t>x</t></rPh></is>", "inlineStr") +
           "</row>"),
       {{2, {"王芳"}}}},
      {"cells placed by reference, gaps empty",
       WorkbookParts("<row r=\"3\">" + Cell("D3", "<v>4</v>") + Cell("b3", "<v>2</v>") + "</row>"),
       {{3, {"", "2", "", "4"}}}},
      {"cells and rows without references follow on",
       WorkbookParts("<row r=\"4\"><c><v>1</v></c><c><v>2</v></c>" + Cell("E4", "<v>5</v>") +
                     "<c><v>6</v></c></row><row><c><v>7</v></c></row>"),
       {{4, {"1", "2", "", "", "5", "6"}}, {5, {"7"}}}},
      {"every cell type",
       WorkbookParts("<row r=\"1\">" + Cell("A1", "<v>2.0231001E7</v>") +
                         Cell("B1", "<v>0.30000000000000004</v>", "n") +
                         Cell("C1", "<f>A1&amp;\"x\"</f><v>20231001x</v>", "str") +
                         Cell("D1", "<v>1</v>", "b") + Cell("E1", "<v>#DIV/0!</v>", "e") +
                         Cell("F1", "<v>2024-01-01T00:00:00</v>", "d") +
                         Cell("G1", "<v>7</v>", "s") + Cell("H1", "<v>1E+20</v>") + "</row>",
                     {"<t>only</t>"}),
       {{1,
         {"20231001", "0.3", "20231001x", "TRUE", "#DIV/0!", "2024-01-01T00:00:00", "", "1E+20"}}}},
      {"blank rows and styled empty cells skipped",
       WorkbookParts("<row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\" s=\"2\"/></row>"
                     "<row r=\"2\">" +
                     Cell("A2", "<is><t> \t</t></is>", "inlineStr") +
                     "</row><row r=\"3\" spans=\"1:2\"/><row r=\"4\">" + Cell("A4", "<v>1</v>") +
                     "</row>"),
       {{4, {"1"}}}},
      {"Strict namespaces and prefixed elements",
       {{"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"a\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/"
         "officeDocument\" Target=\"/book/main.xml\"/></Relationships>"},
        {"book/main.xml",
         "<x:workbook xmlns:x=\"http://purl.oclc.org/ooxml/spreadsheetml/main\" "
         "xmlns:rel=\"http://purl.oclc.org/ooxml/officeDocument/relationships\"><x:sheets>"
         "<x:sheet name=\"a\" sheetId=\"1\" rel:id=\"s\"/></x:sheets></x:workbook>"},
        {"book/_rels/main.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"s\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/"
         "worksheet\" Target=\"./sheets/../sheets/list.xml\"/>"
         "<Relationship Id=\"t\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/"
         "sharedStrings\" Target=\"/book/strings.xml\"/></Relationships>"},
        {"book/strings.xml",
         "<x:sst xmlns:x=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><x:si><x:t>林晓</x:t>"
         "</x:si></x:sst>"},
        {"book/sheets/list.xml",
         "<x:worksheet xmlns:x=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><x:sheetData>"
         "<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c></x:row></x:sheetData>"
         "</x:worksheet>"}},
       {{1, {"林晓"}}}},
      {"part names matched in any case",
       Renamed(WorkbookParts("<row r=\"1\">" + Cell("A1", "<v>1</v>") + "</row>"),
               "xl/worksheets/sheet1.xml", "XL/Worksheets/Sheet1.XML"),
       {{1, {"1"}}}},
      {"a package without its relationships finds xl/workbook.xml",
       [] {
         std::vector<ZipPart> parts =
             WorkbookParts("<row r=\"1\">" + Cell("A1", "<v>1</v>") + "</row>");
         // This part normally says where the workbook is. With it gone, the reader can only go by
         // the usual name, xl/workbook.xml.
         std::erase_if(parts, [](const ZipPart& p) { return p.Name == "_rels/.rels"; });
         return parts;
       }(),
       {{1, {"1"}}}},
      {"a workbook of chart sheets only has no rows",
       Renamed(WorkbookParts("<row r=\"1\">" + Cell("A1", "<v>1</v>") + "</row>"), "/worksheet\"",
               "/chartsheet\""),
       {}},
      {"character references, entities and CDATA",
       WorkbookParts(
           "<row r=\"1\">" +
           Cell("A1", "<is><t>&#26519;&amp;&lt;b&gt;<![CDATA[<晓>]]></t></is>", "inlineStr") +
           "</row>"),
       {{1, {"林&<b><晓>"}}}},
      {"what follows the sheet's data is not read",
       Renamed(WorkbookParts("<row r=\"1\">" + Cell("A1", "<v>1</v>") + "</row>"),
               "</sheetData></worksheet>", "</sheetData><mergeCells><broken></worksheet>"),
       {{1, {"1"}}}},
  };
}

TEST(XlsxReader, ReadsWorkbooksOfUnusualShapes) {
  for (const ShapeCase& c : ShapeCases()) {
    // The try stands inside the loop, so a shape that is refused is recorded with its title and
    // the remaining shapes are still tested.
    try {
      EXPECT_EQ(RowsOf(MakeZip(c.Parts)), c.Rows) << c.Title;
    } catch (const FileError& e) {
      ADD_FAILURE() << c.Title << ": " << e.what();
    }
  }
}

// A workbook of 120,000 sheets and as many relationships, none of the sheets a worksheet
// but the last: 660 KB that took 37 seconds while each sheet searched every relationship.
// Its sheets are matched to relationships by Id in one pass.
std::string ManySheetsWorkbook(std::size_t count) {
  const std::string rel = kRelationshipTypes;
  std::vector<ZipPart> parts = WorkbookParts("<row r=\"1\">" + Cell("A1", "<v>7</v>") + "</row>");
  std::string sheets, relationships;
  for (std::size_t i = 0; i < count; ++i) {
    // The added sheets ask for Ids none0, none1 and so on, while the added relationships are
    // called c0, c1 and so on. No lookup succeeds, so a reader that searches the list for each
    // sheet goes through all of it each time.
    sheets += "<sheet name=\"s" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i + 2) +
              "\" r:id=\"none" + std::to_string(i) + "\"/>";
    relationships += "<Relationship Id=\"c" + std::to_string(i) + "\" Type=\"" + rel +
                     "/chartsheet\" Target=\"charts/c" + std::to_string(i) + ".xml\"/>";
  }
  for (ZipPart& part : parts) {
    if (part.Name == "xl/workbook.xml") {
      // A replaced length of 0 makes this an insertion before the first sheet. The space in the
      // searched text matters: without it the enclosing <sheets> element would match first. The
      // same holds for Relationship and Relationships below.
      part.Bytes.replace(part.Bytes.find("<sheet "), 0, sheets);
    } else if (part.Name == "xl/_rels/workbook.xml.rels") {
      part.Bytes.replace(part.Bytes.find("<Relationship "), 0, relationships);
    }
  }
  // The worksheet's relationship now stands last, and its sheet last in the tab order.
  return MakeZip(parts);
}

TEST(XlsxReader, ReadsAWorkbookOfManySheetsAndRelationshipsInOnePass) {
  // Only the one row is checked. A return to searching per sheet would show in how long this test
  // takes.
  const std::string book = ManySheetsWorkbook(120'000);
  EXPECT_EQ(RowsOf(book), (std::vector<Row>{{1, {"7"}}}));
}

TEST(XlsxReader, VisitorMayTakeTheCellsAndStopTheReading) {
  const std::string book = MakeWorkbook("<row r=\"1\">" + Cell("A1", "<v>1</v>") +
                                        "</row><row r=\"2\">" + Cell("A2", "<v>2</v>") + "</row>");
  std::vector<std::string> taken;
  // Something thrown by the visitor must reach the caller as it is, not turned into a FileError
  // about the workbook.
  EXPECT_THROW(ParseXlsxRows(book, "book.xlsx",
                             [&](std::size_t, std::vector<std::string>& cells) {
                               // The visitor gets the cells by non-const reference and may move
                               // strings out of them, so the reader can't count on their contents
                               // after the call.
                               taken.push_back(std::move(cells[0]));
                               throw std::runtime_error("enough");
                             }),
               std::runtime_error);
  // Only the first row's cell: after the exception the visitor isn't called for row 2.
  EXPECT_EQ(taken, std::vector<std::string>{"1"});
}

// --- Workbooks refused ------------------------------------------------------------------

// A compound file of one sector for the header and one for the directory, whose entries
// have the given names: the shape of a password-protected workbook and of an .xls.
std::string CompoundFile(const std::vector<std::u16string>& names) {
  // 512 bytes for the header and 512 for the directory. A directory entry takes 128 bytes, so at
  // most four names fit; a fifth would be written past the end of the string.
  std::string file(1024, '\0');
  // Contains no zero byte, so building the string from the literal keeps all eight bytes.
  const std::string signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  file.replace(0, signature.size(), signature);
  file[0x1E] = 9;  // 512-byte sectors
  // Sector 0 starts right after the header. The header field that says where the directory begins
  // is left zero, which points to this sector.
  std::size_t at = 512;
  for (const std::u16string& name : names) {
    for (std::size_t i = 0; i < name.size(); ++i) {
      // Names are stored as UTF-16 with the low byte first: R becomes 52 00 in hex. The entries'
      // other fields, the name's length among them, stay zero.
      file[at + 2 * i] = static_cast<char>(name[i] & 0xFF);
      file[at + 2 * i + 1] = static_cast<char>(name[i] >> 8);
    }
    at += 128;
  }
  return file;
}

struct RefusedCase {
  const char* Title;
  // The whole file, not zip parts as in ShapeCase, because several cases are no zip at all.
  std::string Bytes;
  FileProblem Problem;
  // Cases that give no limits run under the reader's defaults; the others lower one limit so that
  // a small workbook can exceed it.
  XlsxLimits Limits = {};
};

// Reserving the full length first avoids growing the string again and again: the largest use joins
// 3,000,000 cells of 11 bytes, about 33 MB.
std::string Repeated(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

std::vector<RefusedCase> RefusedCases() {
  // The first test reads this same file without trouble, so in the cases made from it the cut or
  // the changed byte is the only cause of refusal.
  const std::string good = ReadBytes(kSheets / "header-numbers.xlsx");
  std::string flipped = good;
  // A byte in the middle of the first part's compressed data.
  flipped[60] = static_cast<char>(flipped[60] ^ 0x55);
  const std::string oneRow = "<row r=\"1\">" + Cell("A1", "<v>1</v>") + "</row>";
  XlsxLimits noRatio;
  // XML that repeats one element compresses so well that the ratio limit would strike first. It
  // raises the same kWorkbookTooLarge, so the case would pass without reaching the limit it is
  // meant for.
  noRatio.MostInflateRatio = 1u << 30;
  XlsxLimits fewCells = noRatio;
  // Exceeded by one: the case has 1001 cells. It starts from noRatio, since those cells are the
  // same element repeated.
  fewCells.MostCells = 1000;
  XlsxLimits fewStrings;
  // The case has four strings, one too many.
  fewStrings.MostSharedStrings = 3;
  XlsxLimits shortStrings;
  // One string of 101 letters, a single byte over.
  shortStrings.MostSharedStringBytes = 100;
  XlsxLimits shortRows;
  // Twenty cells showing one 60-letter string make a row of 1200 bytes. The string is stored only
  // once, so the row has to be measured after the strings are filled in.
  shortRows.MostRowBytes = 1000;
  XlsxLimits shortTokens;
  // 1,048,576 bytes, while the case has a single attribute of 2,097,152 letters, so its start tag
  // is one token far beyond the limit.
  shortTokens.MostXmlTokenBytes = 1 << 20;
  XlsxLimits fewEntries;
  // Replacing parts[4] further down takes at least five parts without any shared strings, so the
  // workbook with one string is over four.
  fewEntries.MostZipEntries = 4;
  // Entity a is ten letters and each later one repeats the one before ten times: b has 100, c
  // 1000, and i would have 1,000,000,000. The case expects kDamagedWorkbook, not
  // kWorkbookTooLarge: the workbook counts as malformed, not as one that grew past a limit.
  const std::string billionLaughs =
      "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
      "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i "
      "\"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>"
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&i;</t></is></c>"
      "</row></sheetData></worksheet>";
  // The expected problem depends on how a bound is passed. A reference outside the sheet is
  // damage: XFE is column 16,385, one past XFD, and row 1048577 is one past the last. Reaching row
  // 1048577 by counting unnumbered rows is kWorkbookTooLarge instead. The two compound files that
  // are refused with their own problem are told apart from the third, which is merely damaged, by
  // what they hold.
  return {
      {"password-protected workbook",
       CompoundFile({u"Root Entry",
                     u"\x06"
                     u"DataSpaces",
                     u"EncryptionInfo", u"EncryptedPackage"}),
       FileProblem::kEncryptedWorkbook},
      {"Excel 97-2003 workbook", ReadBytes(kSheets / "old.xls"), FileProblem::kOldWorkbook},
      {"another compound file", CompoundFile({u"Root Entry", u"WordDocument"}),
       FileProblem::kDamagedWorkbook},
      {"empty file", "", FileProblem::kDamagedWorkbook},
      {"a text list named .xlsx", "姓名,部门\n林晓,市场部\n", FileProblem::kDamagedWorkbook},
      {"truncated workbook", good.substr(0, good.size() / 2), FileProblem::kDamagedWorkbook},
      {"truncated inside its directory", good.substr(0, good.size() - 30),
       FileProblem::kDamagedWorkbook},
      {"a corrupt byte", flipped, FileProblem::kDamagedWorkbook},
      {"an empty zip", MakeZip({}), FileProblem::kDamagedWorkbook},
      {"the sheet part missing", MakeZip([&] {
         std::vector<ZipPart> parts = WorkbookParts(oneRow);
         // Only the part itself is removed; the workbook and its relationships still point to it.
         std::erase_if(parts,
                       [](const ZipPart& p) { return p.Name.find("sheet1") != std::string::npos; });
         return parts;
       }()),
       FileProblem::kDamagedWorkbook},
      {"XML not well-formed", MakeWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</c></row>"),
       FileProblem::kDamagedWorkbook},
      {"XML cut short", MakeZip(Renamed(WorkbookParts(oneRow), "</sheetData></worksheet>", "")),
       FileProblem::kDamagedWorkbook},
      {"an undeclared entity", MakeWorkbook("<row r=\"1\">" + Cell("A1", "<v>&x;</v>") + "</row>"),
       FileProblem::kDamagedWorkbook},
      {"an entity bomb", MakeZip([&] {
         std::vector<ZipPart> parts = WorkbookParts(oneRow);
         // The replacement is a complete worksheet, so index 4 has to be the sheet's part in the
         // order WorkbookParts returns. If that order changes, this index must change with it.
         parts[4].Bytes = billionLaughs;
         return parts;
       }()),
       FileProblem::kDamagedWorkbook},
      {"a column beyond XFD", MakeWorkbook("<row r=\"1\">" + Cell("XFE1", "<v>1</v>") + "</row>"),
       FileProblem::kDamagedWorkbook},
      {"a row beyond Excel's last",
       MakeWorkbook("<row r=\"1048577\">" + Cell("A1", "<v>1</v>") + "</row>"),
       FileProblem::kDamagedWorkbook},
      {"row zero", MakeWorkbook("<row r=\"0\"/>"), FileProblem::kDamagedWorkbook},
      {"XML nested a thousand deep",
       MakeWorkbook("<row r=\"1\">" + Repeated("<x>", 1000) + Repeated("</x>", 1000) + "</row>"),
       FileProblem::kDamagedWorkbook},
      {"a zip bomb of empty cells: 32 MB inflating a thousandfold",
       MakeWorkbook("<row r=\"1\">" + Repeated("<c r=\"A1\"/>", 3'000'000) + "</row>"),
       FileProblem::kWorkbookTooLarge},
      {"more cells than allowed", MakeWorkbook("<row r=\"1\">" + Repeated("<c/>", 1001) + "</row>"),
       FileProblem::kWorkbookTooLarge, fewCells},
      {"more rows than Excel has", MakeWorkbook(Repeated("<row/>", 1048577)),
       FileProblem::kWorkbookTooLarge, noRatio},
      {"more shared strings than allowed",
       MakeWorkbook(oneRow, {"<t>a</t>", "<t>b</t>", "<t>c</t>", "<t>d</t>"}),
       FileProblem::kWorkbookTooLarge, fewStrings},
      {"longer shared strings than allowed",
       MakeWorkbook(oneRow, {"<t>" + std::string(101, 'a') + "</t>"}),
       FileProblem::kWorkbookTooLarge, shortStrings},
      {"a row longer than allowed, of one shared string repeated",
       MakeWorkbook("<row r=\"1\">" + Repeated("<c t=\"s\"><v>0</v></c>", 20) + "</row>",
                    {"<t>" + std::string(60, 'a') + "</t>"}),
       FileProblem::kWorkbookTooLarge, shortRows},
      {"an XML token longer than allowed",
       MakeWorkbook("<row r=\"1\" x=\"" + std::string(2 << 20, 'a') + "\"/>"),
       FileProblem::kWorkbookTooLarge, shortTokens},
      {"more zip entries than allowed", MakeWorkbook(oneRow, {"<t>a</t>"}),
       FileProblem::kWorkbookTooLarge, fewEntries},
  };
}

TEST(XlsxReader, RefusesBadWorkbooksNamingTheFile) {
  for (const RefusedCase& c : RefusedCases()) {
    try {
      RowsOf(c.Bytes, c.Limits);
      // Reached only when nothing was thrown. It is a non-fatal failure, so the remaining cases
      // still run.
      ADD_FAILURE() << c.Title << ": read without complaint";
    } catch (const FileError& e) {
      // Only FileError is caught: an exception of another kind ends the test as a failure, so the
      // reader has to turn whatever goes wrong inside a workbook into this type.
      EXPECT_EQ(e.Problem(), c.Problem) << c.Title << ": " << e.what();
      EXPECT_EQ(e.Path().filename(), "book.xlsx") << c.Title;
      // The message shown to the user must name the file too, not only the exception's path.
      EXPECT_TRUE(DescribeFileError(e).contains(QStringLiteral("book.xlsx"))) << c.Title;
    }
  }
}

TEST(XlsxReader, SaysWhatToDoWithProtectedAndOldWorkbooks) {
  // The errors are made by hand, so no such files need to exist. The u8 literal makes the path
  // UTF-8 on every system, whatever its local encoding.
  const FileError encrypted(u8"/tmp/名单.xlsx", FileProblem::kEncryptedWorkbook);
  const FileError old(u8"/tmp/名单.xls", FileProblem::kOldWorkbook);
  // The name in quotes; the folder is shown as the system shows it.
  EXPECT_TRUE(DescribeFileError(encrypted).contains(QStringLiteral("名单.xlsx”")));
  // 删去密码 tells the user to remove the password; for the old format, 另存为 below tells them to save
  // the workbook under another type.
  EXPECT_TRUE(DescribeFileError(encrypted).contains(QStringLiteral("删去密码")));
  // The closing quote right after .xls makes sure that the whole name is shown and that .xlsx
  // would not match.
  EXPECT_TRUE(DescribeFileError(old).contains(QStringLiteral("名单.xls”")));
  EXPECT_TRUE(DescribeFileError(old).contains(QStringLiteral("另存为")));
  const QString damaged =
      DescribeFileError(FileError("/tmp/a.xlsx", FileProblem::kDamagedWorkbook));
  EXPECT_TRUE(damaged.startsWith(QStringLiteral("无法读取文件“"))) << damaged.toStdString();
  // Name, closing quote and colon are checked as one piece, so the reason has to follow directly
  // after the quoted path.
  EXPECT_TRUE(damaged.contains(QStringLiteral("a.xlsx”：")));
}

TEST(XlsxReader, ReadsFilesThroughTheOneWayOfReading) {
  try {
    RowsOfFile(kSheets / "missing.xlsx");
    ADD_FAILURE() << "a missing file was read";
  } catch (const FileError& e) {
    // A file that isn't there must be reported as missing, not as a damaged workbook, although an
    // empty file is reported as damaged.
    EXPECT_EQ(e.Problem(), FileProblem::kMissing);
  }
}

}  // namespace
}  // namespace tovrani
