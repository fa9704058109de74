// Reading a workbook: the container (minizip, over the file's bytes in memory), then the
// parts the first worksheet needs, each through expat as it inflates. Expat, not Qt's
// QXmlStreamReader: on a sheet of 100,000 rows QXmlStreamReader alone took about four
// times as long as expat (SheetListBench's sheet, 14 MB of XML), and the whole reading
// then missed its goal of four times a text list's pool build; expat also hands over
// UTF-8, which is what the cells are kept in.
//
// How the parts are found follows Open Packaging: the package's relationships name the
// workbook, the workbook's relationships name its sheets and shared strings, and the
// workbook lists its sheets in tab order. Parts are located without regard to case, as
// the format asks. Nothing assumes the usual names (xl/worksheets/sheet1.xml).
#include "core/XlsxReader.h"

#include <expat.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/FileReader.h"
#include "core/GeneralNumber.h"

namespace tovrani {
namespace {

constexpr std::string_view kOleSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::size_t kChunkBytes = 256 << 10;
// Excel's parts nest a few levels deep; a part nested thousands deep only costs memory.
constexpr int kMostXmlDepth = 256;

std::filesystem::path Absolute(const std::filesystem::path& file) {
#ifdef _WIN32
  if (file.native().starts_with(L"\\\\")) return file;
#endif
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(file, ec);
  return ec ? file : full;
}

[[noreturn]] void Fail(const std::filesystem::path& file, FileProblem problem) {
  throw FileError(Absolute(file), problem);
}

// An OLE compound file keeps its streams' names in UTF-16 in its directory; a name
// found anywhere in the file is taken as the stream's.
bool HoldsStreamNamed(std::string_view bytes, std::string_view name) {
  std::string utf16;
  for (const char c : name) {
    utf16 += c;
    utf16 += '\0';
  }
  return bytes.find(utf16) != std::string_view::npos;
}

// minizip reads the file's bytes from memory through these.
struct MemoryStream {
  std::string_view Bytes;
  std::uint64_t Position = 0;
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* memory = static_cast<MemoryStream*>(stream);
  const std::uint64_t left =
      memory->Bytes.size() - std::min<std::uint64_t>(memory->Position, memory->Bytes.size());
  const auto count = static_cast<uLong>(std::min<std::uint64_t>(size, left));
  if (count > 0) std::memcpy(buffer, memory->Bytes.data() + memory->Position, count);
  memory->Position += count;
  return count;
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) {
  return static_cast<MemoryStream*>(stream)->Position;
}

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* memory = static_cast<MemoryStream*>(stream);
  std::uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = memory->Position;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = memory->Bytes.size();
  const std::uint64_t target = base + offset;
  if (target < base || target > memory->Bytes.size()) return -1;
  memory->Position = target;
  return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

// A relationship of a part to another, from a .rels part.
struct Relationship {
  std::string Id;
  std::string Type;
  std::string Target;  // the part's name in the zip, resolved
};

bool TypeIs(const Relationship& relationship, std::string_view kind) {
  // Transitional and Strict files differ in the type's address, not in its last word.
  const std::string_view type = relationship.Type;
  return type.size() > kind.size() && type.ends_with(kind) &&
         type[type.size() - kind.size() - 1] == '/';
}

// The folder of a part's name, with its slash: "xl/" for "xl/workbook.xml".
std::string FolderOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target as a part name: relative to the source's folder unless it starts
// with a slash, with "." and ".." worked out.
std::string ResolveTarget(const std::string& sourceFolder, std::string_view target) {
  std::string path(target);
  if (path.starts_with('/')) {
    path.erase(0, 1);
  } else {
    path = sourceFolder + path;
  }
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string segment = path.substr(start, slash - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  std::string resolved;
  for (const std::string& segment : segments) resolved += (resolved.empty() ? "" : "/") + segment;
  return resolved;
}

// The relationships part of a part: "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
std::string RelationshipsOf(const std::string& part) {
  const std::string folder = FolderOf(part);
  return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

class Workbook {
 public:
  Workbook(std::string_view bytes, const std::filesystem::path& file, const XlsxLimits& limits)
      : stream_{bytes, 0}, file_(file), limits_(limits) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenMemory;
    functions.zread_file = ReadMemory;
    functions.zwrite_file = WriteMemory;
    functions.ztell64_file = TellMemory;
    functions.zseek64_file = SeekMemory;
    functions.zclose_file = CloseMemory;
    functions.zerror_file = ErrorMemory;
    functions.opaque = &stream_;
    zip_ = unzOpen2_64("", &functions);
    if (zip_ == nullptr) Fail(FileProblem::kDamagedWorkbook);
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(zip_, &info) != UNZ_OK) Fail(FileProblem::kDamagedWorkbook);
    if (info.number_entry > limits.MostZipEntries) Fail(FileProblem::kWorkbookTooLarge);
  }
  ~Workbook() {
    if (zip_ != nullptr) unzClose(zip_);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  bool Locate(const std::string& part) {
    return !part.empty() && unzLocateFile(zip_, part.c_str(), 2 /* any case */) == UNZ_OK;
  }
  unzFile Zip() const { return zip_; }
  const XlsxLimits& Limits() const { return limits_; }
  std::uint64_t Size() const { return stream_.Bytes.size(); }
  [[noreturn]] void Fail(FileProblem problem) const { tovrani::Fail(file_, problem); }

 private:
  MemoryStream stream_;
  std::filesystem::path file_;
  const XlsxLimits& limits_;
  unzFile zip_ = nullptr;
};

// An element's attributes as expat gives them: name, value, name, value, ..., null.
using Attributes = const XML_Char**;

// The value of the attribute of that (qualified) name, or null.
const char* AttributeOf(Attributes attributes, std::string_view name) {
  for (; attributes[0] != nullptr; attributes += 2)
    if (name == attributes[0]) return attributes[1];
  return nullptr;
}

// A name without its namespace prefix: "c" for "x:c". Parts are parsed without namespace
// processing, which none of them needs and which would cost time on every element.
std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// What a part's elements go to. Names are local; text may come in several pieces.
class PartHandler {
 public:
  virtual ~PartHandler() = default;
  virtual void Start(std::string_view name, Attributes attributes) = 0;
  virtual void End(std::string_view name) = 0;
  virtual void Text(std::string_view) {}
  // True once the rest of the part is not wanted.
  virtual bool Done() const { return false; }
};

// Parses a part as it inflates, chunk by chunk, handing its elements to `handler`. An
// error thrown by the handler (a cap reached, a visitor's own) is carried across expat's
// C frames and thrown again here.
class PartParser {
 public:
  PartParser(Workbook& workbook, PartHandler& handler)
      : workbook_(workbook), handler_(handler), parser_(XML_ParserCreate(nullptr)) {
    if (parser_ == nullptr) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, StartElement, EndElement);
    XML_SetCharacterDataHandler(parser_, CharacterData);
    // No part of a workbook has a document type; entities declared in one are how an XML
    // bomb multiplies. Expat limits their growth too; refusing the declaration is simpler.
    XML_SetStartDoctypeDeclHandler(parser_, StartDoctype);
  }
  ~PartParser() { XML_ParserFree(parser_); }
  PartParser(const PartParser&) = delete;
  PartParser& operator=(const PartParser&) = delete;

  void Parse(const std::string& part, std::uint64_t mostBytes) {
    unzFile zip = workbook_.Zip();
    if (!workbook_.Locate(part)) workbook_.Fail(FileProblem::kDamagedWorkbook);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      workbook_.Fail(FileProblem::kDamagedWorkbook);
    // The sizes the zip declares are checked before anything is inflated: minizip inflates
    // no more than the declared size. A compressed size beyond the file is a lie.
    const XlsxLimits& limits = workbook_.Limits();
    const std::uint64_t compressed =
        std::min<std::uint64_t>(info.compressed_size, workbook_.Size());
    const std::uint64_t allowed =
        std::min(mostBytes, limits.InflateGraceBytes + limits.MostInflateRatio * compressed);
    if (info.uncompressed_size > allowed) workbook_.Fail(FileProblem::kWorkbookTooLarge);
    if (unzOpenCurrentFile(zip) != UNZ_OK) workbook_.Fail(FileProblem::kDamagedWorkbook);
    struct CloseEntry {
      unzFile Zip;
      bool Open = true;
      ~CloseEntry() {
        if (Open) unzCloseCurrentFile(Zip);
      }
    } entry{zip};

    std::uint64_t inflated = 0;
    std::size_t pending = 0;  // fed since the last element or text came out
    for (;;) {
      // Inflated straight into expat's own buffer, which saves a copy of every byte.
      void* buffer = XML_GetBuffer(parser_, static_cast<int>(kChunkBytes));
      if (buffer == nullptr) throw std::bad_alloc();
      const int got = unzReadCurrentFile(zip, buffer, static_cast<unsigned>(kChunkBytes));
      if (got < 0) workbook_.Fail(FileProblem::kDamagedWorkbook);
      if (got == 0) {
        entry.Open = false;
        // The whole part was read: its checksum must match.
        if (unzCloseCurrentFile(zip) != UNZ_OK) workbook_.Fail(FileProblem::kDamagedWorkbook);
        Feed(0, true);
        return;
      }
      inflated += static_cast<unsigned>(got);
      if (inflated > allowed) workbook_.Fail(FileProblem::kWorkbookTooLarge);
      calls_ = 0;
      if (!Feed(got, false)) return;  // the handler has what it wants
      pending = calls_ == 0 ? pending + static_cast<unsigned>(got) : 0;
      if (pending > limits.MostXmlTokenBytes) workbook_.Fail(FileProblem::kWorkbookTooLarge);
    }
  }

 private:
  // False when the handler is done with the part.
  bool Feed(int size, bool last) {
    const XML_Status status = XML_ParseBuffer(parser_, size, last ? XML_TRUE : XML_FALSE);
    if (error_) std::rethrow_exception(error_);
    if (status == XML_STATUS_OK) return true;
    if (XML_GetErrorCode(parser_) == XML_ERROR_ABORTED && handler_.Done()) return false;
    workbook_.Fail(FileProblem::kDamagedWorkbook);
  }

  // Runs a handler's step unless the parse is over; an error stops the parser.
  template <typename Step>
  static void Guarded(void* data, Step step) {
    auto* self = static_cast<PartParser*>(data);
    if (self->error_) return;
    ++self->calls_;
    try {
      step(*self);
      if (self->handler_.Done()) XML_StopParser(self->parser_, XML_FALSE);
    } catch (...) {
      self->error_ = std::current_exception();
      XML_StopParser(self->parser_, XML_FALSE);
    }
  }

  static void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    Guarded(data, [&](PartParser& self) {
      if (++self.depth_ > kMostXmlDepth) self.workbook_.Fail(FileProblem::kDamagedWorkbook);
      self.handler_.Start(LocalName(name), attributes);
    });
  }
  static void XMLCALL EndElement(void* data, const XML_Char* name) {
    Guarded(data, [&](PartParser& self) {
      --self.depth_;
      self.handler_.End(LocalName(name));
    });
  }
  static void XMLCALL CharacterData(void* data, const XML_Char* text, int length) {
    Guarded(data, [&](PartParser& self) {
      self.handler_.Text(std::string_view(text, static_cast<std::size_t>(length)));
    });
  }
  static void XMLCALL StartDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                   int) {
    Guarded(data, [](PartParser& self) { self.workbook_.Fail(FileProblem::kDamagedWorkbook); });
  }

  Workbook& workbook_;
  PartHandler& handler_;
  XML_Parser parser_;
  std::exception_ptr error_;
  std::size_t calls_ = 0;
  int depth_ = 0;
};

void ParsePart(Workbook& workbook, const std::string& part, std::uint64_t mostBytes,
               PartHandler& handler) {
  PartParser(workbook, handler).Parse(part, mostBytes);
}

std::vector<Relationship> ReadRelationships(Workbook& workbook, const std::string& source) {
  struct Handler : PartHandler {
    std::string Folder;
    std::vector<Relationship> Found;
    void Start(std::string_view name, Attributes attributes) override {
      if (name != "Relationship") return;
      const char* mode = AttributeOf(attributes, "TargetMode");
      if (mode != nullptr && std::string_view(mode) == "External") return;
      const char* id = AttributeOf(attributes, "Id");
      const char* type = AttributeOf(attributes, "Type");
      const char* target = AttributeOf(attributes, "Target");
      Found.push_back(
          {id ? id : "", type ? type : "", ResolveTarget(Folder, target ? target : "")});
    }
    void End(std::string_view) override {}
  } handler;
  handler.Folder = FolderOf(source);
  const std::string part = RelationshipsOf(source);
  if (workbook.Locate(part)) ParsePart(workbook, part, workbook.Limits().MostPartBytes, handler);
  return handler.Found;
}

// The workbook part: named by the package's relationships, where Excel, LibreOffice and
// WPS all put it otherwise.
std::string WorkbookPart(Workbook& workbook) {
  for (const Relationship& relationship : ReadRelationships(workbook, ""))
    if (TypeIs(relationship, "officeDocument")) return relationship.Target;
  return "xl/workbook.xml";
}

struct Sheet {
  std::string RelationshipId;
  bool Visible = true;
};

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
        InItem = false;
        Strings.bytes_ += Item.Value();
        if (Strings.bytes_.size() > Limits.MostSharedStringBytes ||
            Strings.ends_.size() >= Limits.MostSharedStrings)
          Book.Fail(FileProblem::kWorkbookTooLarge);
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
    char c = reference[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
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
    if (++rows_ > kMostSheetRows) workbook_.Fail(FileProblem::kWorkbookTooLarge);
    const char* number = AttributeOf(attributes, "r");
    if (number == nullptr) {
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
    if (!IsBlankRow(cells_)) visit_(rowNumber_, cells_);
    cells_.clear();
  }

  void StartCell(Attributes attributes) {
    if (++cellCount_ > limits_.MostCells) workbook_.Fail(FileProblem::kWorkbookTooLarge);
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
    nextColumn_ = column_ + 1;
    std::string text = CellText();
    if (text.empty()) return;
    rowBytes_ += text.size();
    if (rowBytes_ > limits_.MostRowBytes) workbook_.Fail(FileProblem::kWorkbookTooLarge);
    if (column_ >= cells_.size()) cells_.resize(column_ + 1);
    cells_[column_] = std::move(text);
  }

  std::string CellText() {
    switch (type_) {
      case CellType::kShared: {
        const auto index = NumberOf(value_, std::size_t{1} << 40);
        return index ? std::string(strings_.At(*index)) : std::string();
      }
      case CellType::kNumber:
        return GeneralNumberText(std::string_view(value_));
      case CellType::kInline:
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
    if (HoldsStreamNamed(bytes, "EncryptedPackage")) Fail(file, FileProblem::kEncryptedWorkbook);
    if (HoldsStreamNamed(bytes, "Workbook") || HoldsStreamNamed(bytes, "Book"))
      Fail(file, FileProblem::kOldWorkbook);
    Fail(file, FileProblem::kDamagedWorkbook);
  }
  if (!bytes.starts_with("PK")) Fail(file, FileProblem::kDamagedWorkbook);

  Workbook workbook(bytes, file, limits);
  const std::string workbookPart = WorkbookPart(workbook);
  const std::vector<Sheet> sheets = ReadSheets(workbook, workbookPart);
  const std::vector<Relationship> relationships = ReadRelationships(workbook, workbookPart);

  std::optional<std::string> firstSheet, firstVisibleSheet;
  for (const Sheet& sheet : sheets) {
    const auto found =
        std::find_if(relationships.begin(), relationships.end(),
                     [&](const Relationship& r) { return r.Id == sheet.RelationshipId; });
    if (found == relationships.end() || !TypeIs(*found, "worksheet")) continue;
    if (!firstSheet) firstSheet = found->Target;
    if (sheet.Visible && !firstVisibleSheet) firstVisibleSheet = found->Target;
  }
  const std::optional<std::string> sheet = firstVisibleSheet ? firstVisibleSheet : firstSheet;
  if (!sheet) return;  // a workbook of chart sheets only: no rows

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
  const std::string bytes = ReadWholeFile(file, kMostListBytes);
  ParseXlsxRows(bytes, file, visit);
}

}  // namespace tovrani
