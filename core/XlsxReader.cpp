// Reading a workbook's first worksheet: which sheet that is (the workbook's sheet list in
// tab order and its relationships), its shared strings and its cells, handed on row by row.
// The container and the parsing of each part are core/WorkbookPackage.h, whose source says
// why expat reads the XML; core/XlsxReader.h says why minizip reads the zip.
#include "core/XlsxReader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/AsciiFold.h"
#include "core/FileReader.h"
#include "core/GeneralNumber.h"
#include "core/WorkbookPackage.h"

namespace tovrani {
namespace {

// Turns a workbook's bytes into calls of a row visitor in a fixed sequence of passes. The first
// bytes decide whether the input is a zip at all; then the sheet list and the relationships are
// joined by id to choose one sheet, the shared strings are loaded whole, and the sheet is
// streamed. The strings must come before the sheet because each cell is turned into text the
// moment it closes. Each pass is a PartHandler driven by ParsePart, which keeps its place in flags
// since expat gives it one event at a time, and a broken limit leaves through a throwing Fail.
constexpr std::string_view kOleSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// An OLE compound file keeps its streams' names in UTF-16 in its directory; a name
// found anywhere in the file is taken as the stream's.
bool HoldsStreamNamed(std::string_view bytes, std::string_view name) {
  std::string utf16;
  // Widens each char to a little-endian UTF-16 unit by adding a zero byte, which is right for
  // ASCII names only: "Book" becomes 42 00 6F 00 6F 00 6B 00.
  for (const char c : name) {
    utf16 += c;
    utf16 += '\0';
  }
  return bytes.find(utf16) != std::string_view::npos;
}

struct Sheet {
  std::string RelationshipId;
  bool Visible = true;
};

// Sheets come back in document order, which the caller relies on to pick the first. Parsing can
// stop at the end of the sheets element, so the rest of the part is not needed.
std::vector<Sheet> ReadSheets(Workbook& workbook, const std::string& part) {
  struct Handler : PartHandler {
    std::vector<Sheet> Found;
    bool AfterSheets = false;
    void Start(std::string_view name, Attributes attributes) override {
      if (name != "sheet") return;
      Sheet sheet;
      for (; attributes[0] != nullptr; attributes += 2) {
        const std::string_view attribute = attributes[0];
        // r:id, whichever prefix the relationships' namespace has.
        if (attribute.ends_with(":id")) sheet.RelationshipId = attributes[1];
        // A sheet without a state keeps the default of visible; any value other than "visible",
        // such as "hidden" or "veryHidden", counts as hidden.
        if (attribute == "state") sheet.Visible = std::string_view(attributes[1]) == "visible";
      }
      Found.push_back(std::move(sheet));
    }
    void End(std::string_view name) override { AfterSheets = AfterSheets || name == "sheets"; }
    bool Done() const override { return AfterSheets; }
  } handler;
  ParsePart(workbook, part, workbook.Limits().MostPartBytes, handler);
  return handler.Found;
}

// The text of a string item (<si> of the shared strings, <is> of an inline string): its
// <t> elements joined, those inside phonetic guides (<rPh>) left out.
class StringItem {
 public:
  explicit StringItem(std::size_t mostBytes) : mostBytes_(mostBytes) {}
  void Clear() {
    text_.clear();
    // The guides are counted rather than flagged, so a t element collects text only at depth 0.
    // Clear must run before each new item, or the previous item's text would be joined to it.
    phonetic_ = 0;
    inText_ = false;
  }
  void Start(std::string_view name) {
    if (name == "rPh") ++phonetic_;
    if (name == "t") inText_ = phonetic_ == 0;
  }
  void End(std::string_view name) {
    if (name == "rPh") --phonetic_;
    if (name == "t") inText_ = false;
  }
  // False when the text grew past its cap.
  bool Text(std::string_view text) {
    if (!inText_) return true;
    text_ += text;
    // The cap is tested after every piece, so one huge item is stopped while it is still arriving
    // and not at its end tag.
    return text_.size() <= mostBytes_;
  }
  std::string& Value() { return text_; }

 private:
  std::size_t mostBytes_;
  std::string text_;
  int phonetic_ = 0;
  bool inText_ = false;
};

// The shared strings, end to end in one buffer of UTF-8.
class SharedStrings {
 public:
  // String i runs from the end of string i - 1 to its own end. With ends_ of 3, 3, 8, index 0 is
  // bytes 0 to 3, index 1 is empty and index 2 is bytes 3 to 8. An index past the list gives an
  // empty view. The view points into bytes_, so it must not be held across a later Read.
  std::string_view At(std::size_t index) const {
    if (index >= ends_.size()) return {};
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(bytes_).substr(begin, ends_[index] - begin);
  }

  void Read(Workbook& workbook, const std::string& part) {
    struct Handler : PartHandler {
      SharedStrings& Strings;
      Workbook& Book;
      const XlsxLimits& Limits;
      StringItem Item;
      bool InItem = false;
      Handler(SharedStrings& strings, Workbook& book)
          : Strings(strings),
            Book(book),
            Limits(book.Limits()),
            Item(Limits.MostSharedStringBytes) {}
      void Start(std::string_view name, Attributes) override {
        if (name == "si") {
          Item.Clear();
          InItem = true;
        } else if (InItem) {
          Item.Start(name);
        }
      }
      void End(std::string_view name) override {
        if (name != "si") {
          if (InItem) Item.End(name);
          return;
        }
        // An item is stored even when it is empty, because cells refer to strings by position and
        // a skipped one would shift all that follow.
        InItem = false;
        Strings.bytes_ += Item.Value();
        if (Strings.bytes_.size() > Limits.MostSharedStringBytes ||
            Strings.ends_.size() >= Limits.MostSharedStrings)
          Book.Fail(FileProblem::kWorkbookTooLarge);
        // Ends are kept in 32 bits to halve the index, so MostSharedStringBytes must stay below 4
        // GiB for the cast to be exact; the default is 256 MiB.
        Strings.ends_.push_back(static_cast<std::uint32_t>(Strings.bytes_.size()));
      }
      void Text(std::string_view text) override {
        if (InItem && !Item.Text(text)) Book.Fail(FileProblem::kWorkbookTooLarge);
      }
    } handler(*this, workbook);
    ParsePart(workbook, part, workbook.Limits().MostSharedStringsPartBytes, handler);
  }

 private:
  std::string bytes_;
  std::vector<std::uint32_t> ends_;
};

// The 0-based column of a cell reference such as "B3": nullopt without letters,
// kMostSheetColumns or more beyond XFD.
std::optional<std::size_t> ColumnOf(std::string_view reference) {
  std::size_t column = 0;
  std::size_t i = 0;
  for (; i < reference.size(); ++i) {
    const char c = FoldAscii(reference[i]);
    if (c < 'a' || c > 'z') break;
    column = column * 26 + static_cast<std::size_t>(c - 'a' + 1);
    if (column > kMostSheetColumns) return kMostSheetColumns;
  }
  if (i == 0) return std::nullopt;
  return column - 1;
}

// A whole decimal number of at most `most`, or nullopt.
std::optional<std::size_t> NumberOf(std::string_view text, std::size_t most) {
  if (text.empty()) return std::nullopt;
  std::size_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::size_t>(c - '0');
    if (number > most) return std::nullopt;
  }
  return number;
}

// Reads the sheet's rows and hands them on.
class SheetReader : public PartHandler {
 public:
  SheetReader(Workbook& workbook, const SharedStrings& strings, const RowVisitor& visit)
      : workbook_(workbook),
        limits_(workbook.Limits()),
        strings_(strings),
        visit_(visit),
        item_(limits_.MostRowBytes) {}

  void Read(const std::string& part) { ParsePart(workbook_, part, limits_.MostSheetBytes, *this); }

  // The flags nest: row, then cell, then value or inline string. Start and End test the innermost
  // first, so an element is judged by where it stands, and names unknown at that level are passed
  // over.
  void Start(std::string_view name, Attributes attributes) override {
    if (inInline_) {
      item_.Start(name);
    } else if (inCell_) {
      if (name == "v") inValue_ = true;
      if (name == "is") {
        inInline_ = true;
        item_.Clear();
      }
    } else if (inRow_) {
      if (name == "c") StartCell(attributes);
    } else if (name == "row") {
      StartRow(attributes);
    }
  }

  void End(std::string_view name) override {
    if (inInline_) {
      if (name == "is") {
        inInline_ = false;
      } else {
        item_.End(name);
      }
    } else if (inValue_) {
      if (name == "v") inValue_ = false;
    } else if (inCell_) {
      if (name == "c") EndCell();
    } else if (inRow_) {
      if (name == "row") EndRow();
    } else if (name == "sheetData") {
      done_ = true;  // what follows holds no cells
    }
  }

  void Text(std::string_view text) override {
    if (inValue_) {
      // Appended, not assigned, since one value may arrive in several pieces.
      value_ += text;
      if (value_.size() > limits_.MostRowBytes) workbook_.Fail(FileProblem::kWorkbookTooLarge);
    } else if (inInline_ && !item_.Text(text)) {
      workbook_.Fail(FileProblem::kWorkbookTooLarge);
    }
  }

  bool Done() const override { return done_; }

 private:
  enum class CellType { kNumber, kShared, kInline, kBoolean, kText };

  static CellType TypeOf(std::string_view type) {
    if (type == "s") return CellType::kShared;
    if (type == "n") return CellType::kNumber;
    if (type == "inlineStr") return CellType::kInline;
    if (type == "b") return CellType::kBoolean;
    return CellType::kText;  // str (a formula's text), e (an error), d (a date)
  }

  void StartRow(Attributes attributes) {
    // Row elements are counted apart from their numbers, because a file may repeat the same number
    // and so stay inside the grid forever.
    if (++rows_ > kMostSheetRows) workbook_.Fail(FileProblem::kWorkbookTooLarge);
    const char* number = AttributeOf(attributes, "r");
    if (number == nullptr) {
      // A row without a number follows the one before: after row 5 it is row 6. This can step past
      // the last row, which the check below catches.
      ++rowNumber_;
    } else {
      const auto given = NumberOf(number, kMostSheetRows);
      if (!given || *given == 0) workbook_.Fail(FileProblem::kDamagedWorkbook);
      rowNumber_ = *given;
    }
    if (rowNumber_ > kMostSheetRows) workbook_.Fail(FileProblem::kDamagedWorkbook);
    inRow_ = true;
    nextColumn_ = 0;
    rowBytes_ = 0;
    cells_.clear();
  }

  void EndRow() {
    inRow_ = false;
    // The visitor is called before the cells are cleared, and rows reach it in file order,
    // whatever their numbers. The vector ends at the last cell with text, so a row holding just C3
    // has three cells, the first two empty.
    if (!IsBlankRow(cells_)) visit_(rowNumber_, cells_);
    cells_.clear();
  }

  void StartCell(Attributes attributes) {
    if (++cellCount_ > limits_.MostCells) workbook_.Fail(FileProblem::kWorkbookTooLarge);
    // A cell with no reference, or one without letters, stands right after the previous cell.
    // After a cell in the last column that place is off the grid, and the check below refuses it.
    column_ = nextColumn_;
    type_ = CellType::kNumber;
    for (; attributes[0] != nullptr; attributes += 2) {
      const std::string_view attribute = attributes[0];
      if (attribute == "r") {
        if (const auto column = ColumnOf(attributes[1])) column_ = *column;
      } else if (attribute == "t") {
        type_ = TypeOf(attributes[1]);
      }
    }
    if (column_ >= kMostSheetColumns) workbook_.Fail(FileProblem::kDamagedWorkbook);
    inCell_ = true;
    value_.clear();
    item_.Clear();
  }

  void EndCell() {
    inCell_ = false;
    // Moved on before the empty cell returns, so that a blank cell still takes up its column for a
    // following cell without a reference.
    nextColumn_ = column_ + 1;
    std::string text = CellText();
    if (text.empty()) return;
    // Text is counted as it is added, so a second cell for the same column replaces the first but
    // both count towards the row's limit.
    rowBytes_ += text.size();
    if (rowBytes_ > limits_.MostRowBytes) workbook_.Fail(FileProblem::kWorkbookTooLarge);
    if (column_ >= cells_.size()) cells_.resize(column_ + 1);
    cells_[column_] = std::move(text);
  }

  std::string CellText() {
    switch (type_) {
      case CellType::kShared: {
        // The bound merely keeps the arithmetic small. An index that is not a plain number, or
        // lies past the list, makes the cell empty instead of failing the workbook.
        const auto index = NumberOf(value_, std::size_t{1} << 40);
        return index ? std::string(strings_.At(*index)) : std::string();
      }
      case CellType::kNumber:
        return GeneralNumberText(std::string_view(value_));
      case CellType::kInline:
        // Moving leaves item_ unspecified, which is fine because StartCell clears it before the
        // next cell.
        return std::move(item_.Value());
      case CellType::kBoolean:
        if (value_ == "1") return "TRUE";
        if (value_ == "0") return "FALSE";
        break;
      case CellType::kText:
        break;
    }
    return value_;
  }

  // These references are not owned: the workbook, its limits, the strings and the visitor must
  // outlive the reader.
  Workbook& workbook_;
  const XlsxLimits& limits_;
  const SharedStrings& strings_;
  const RowVisitor& visit_;
  StringItem item_;
  std::vector<std::string> cells_;
  std::string value_;
  CellType type_ = CellType::kNumber;
  std::uint64_t cellCount_ = 0;
  std::size_t rows_ = 0;
  std::size_t rowNumber_ = 0;
  std::size_t rowBytes_ = 0;
  std::size_t column_ = 0;
  std::size_t nextColumn_ = 0;
  bool inRow_ = false;
  bool inCell_ = false;
  bool inValue_ = false;
  bool inInline_ = false;
  bool done_ = false;
};

}  // namespace

void ParseXlsxRows(std::string_view bytes, const std::filesystem::path& file,
                   const RowVisitor& visit, const XlsxLimits& limits) {
  if (bytes.starts_with(kOleSignature)) {
    // Encryption is tested first, so a file holding both names is reported as encrypted. The
    // search minds case, so "Book" does not match inside "Workbook" and both names are tried.
    if (HoldsStreamNamed(bytes, "EncryptedPackage"))
      FailWorkbook(file, FileProblem::kEncryptedWorkbook);
    if (HoldsStreamNamed(bytes, "Workbook") || HoldsStreamNamed(bytes, "Book"))
      FailWorkbook(file, FileProblem::kOldWorkbook);
    FailWorkbook(file, FileProblem::kDamagedWorkbook);
  }
  if (!bytes.starts_with("PK")) FailWorkbook(file, FileProblem::kDamagedWorkbook);

  Workbook workbook(bytes, file, limits);
  const std::string workbookPart = WorkbookPart(workbook);
  const std::vector<Sheet> sheets = ReadSheets(workbook, workbookPart);
  const std::vector<Relationship> relationships =
      ReadRelationships(workbook, workbookPart, {"worksheet", "sharedStrings"});

  // Looked up by Id through a map: a workbook of a hundred thousand sheets and as many
  // relationships took 37 seconds when each sheet searched the whole list.
  std::unordered_map<std::string_view, const Relationship*> byId;
  byId.reserve(relationships.size());
  for (const Relationship& relationship : relationships)
    byId.emplace(relationship.Id, &relationship);  // of a repeated Id, the first
  std::optional<std::string> firstSheet, firstVisibleSheet;
  for (const Sheet& sheet : sheets) {
    const auto found = byId.find(sheet.RelationshipId);
    // Sheets whose id leads nowhere or to something other than a worksheet are skipped. If the
    // tabs are a chart, a hidden sheet and a visible one, firstSheet is the second and the loop
    // ends at the third, which wins.
    if (found == byId.end() || !TypeIs(*found->second, "worksheet")) continue;
    if (!firstSheet) firstSheet = found->second->Target;
    if (sheet.Visible) {
      firstVisibleSheet = found->second->Target;
      break;
    }
  }
  const std::optional<std::string> sheet = firstVisibleSheet ? firstVisibleSheet : firstSheet;
  if (!sheet) return;  // a workbook of chart sheets only: no rows

  // Without a shared strings relationship this stays empty, and shared cells then come out blank.
  SharedStrings strings;
  for (const Relationship& relationship : relationships) {
    if (TypeIs(relationship, "sharedStrings")) {
      strings.Read(workbook, relationship.Target);
      break;
    }
  }
  SheetReader(workbook, strings, visit).Read(*sheet);
}

void ReadXlsxRows(const std::filesystem::path& file, const RowVisitor& visit) {
  // Held here for the whole parse, since the workbook reads through a view of these bytes.
  const std::string bytes = ReadWholeFile(file, kMostListBytes);
  ParseXlsxRows(bytes, file, visit);
}

}  // namespace tovrani
