// Reading a workbook: the container (minizip, over the file's bytes in memory), then the
// parts the first worksheet needs, each through QXmlStreamReader as it inflates.
//
// How the parts are found follows Open Packaging: the package's relationships name the
// workbook, the workbook's relationships name its sheets and shared strings, and the
// workbook lists its sheets in tab order. Parts are located without regard to case, as
// the format asks. Nothing assumes the usual names (xl/worksheets/sheet1.xml).
#include "platform/XlsxReader.h"

#include <minizip/unzip.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>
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
constexpr std::size_t kChunkBytes = 64 << 10;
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
  QString Id;
  QString Type;
  std::string Target;  // the part's name in the zip, resolved
};

bool TypeIs(const Relationship& relationship, QStringView kind) {
  // Transitional and Strict files differ in the type's address, not in its last word.
  const QStringView type = relationship.Type;
  return type.endsWith(kind) && type.chopped(kind.size()).endsWith(u'/');
}

// The folder of a part's name, with its slash: "xl/" for "xl/workbook.xml".
std::string FolderOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target as a part name: relative to the source's folder unless it starts
// with a slash, with "." and ".." worked out.
std::string ResolveTarget(const std::string& sourceFolder, const QString& target) {
  std::string path = target.toStdString();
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

class Workbook;

// One part of the workbook, inflated chunk by chunk into an XML reader, token by token.
class PartXml {
 public:
  PartXml(Workbook& workbook, const std::string& part, std::uint64_t mostBytes);
  ~PartXml();
  PartXml(const PartXml&) = delete;
  PartXml& operator=(const PartXml&) = delete;

  // Moves to the next token; false at the end of the part. Throws FileError.
  bool Next();
  const QXmlStreamReader& Xml() const { return xml_; }
  QStringView Name() const { return xml_.name(); }
  bool IsStart() const { return xml_.tokenType() == QXmlStreamReader::StartElement; }
  bool IsEnd() const { return xml_.tokenType() == QXmlStreamReader::EndElement; }
  bool IsText() const { return xml_.tokenType() == QXmlStreamReader::Characters; }
  QStringView Attribute(QStringView name) const;
  [[noreturn]] void Fail(FileProblem problem) const;

 private:
  bool Feed();

  Workbook& workbook_;
  QXmlStreamReader xml_;
  std::vector<char> buffer_;
  std::uint64_t allowed_ = 0;
  std::uint64_t inflated_ = 0;
  std::size_t pending_ = 0;  // fed since the last token
  int depth_ = 0;
  bool open_ = false;
  bool rootClosed_ = false;
};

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

PartXml::PartXml(Workbook& workbook, const std::string& part, std::uint64_t mostBytes)
    : workbook_(workbook), buffer_(kChunkBytes) {
  if (!workbook.Locate(part)) Fail(FileProblem::kDamagedWorkbook);
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(workbook.Zip(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    Fail(FileProblem::kDamagedWorkbook);
  // The sizes the zip declares are checked before anything is inflated: minizip inflates
  // no more than the declared size. A compressed size beyond the file is a lie.
  const std::uint64_t compressed = std::min<std::uint64_t>(info.compressed_size, workbook.Size());
  const XlsxLimits& limits = workbook.Limits();
  allowed_ = std::min(mostBytes, limits.InflateGraceBytes + limits.MostInflateRatio * compressed);
  if (info.uncompressed_size > allowed_) Fail(FileProblem::kWorkbookTooLarge);
  if (unzOpenCurrentFile(workbook.Zip()) != UNZ_OK) Fail(FileProblem::kDamagedWorkbook);
  open_ = true;
}

PartXml::~PartXml() {
  if (open_) unzCloseCurrentFile(workbook_.Zip());
}

void PartXml::Fail(FileProblem problem) const { workbook_.Fail(problem); }

bool PartXml::Feed() {
  if (!open_) return false;
  const int got =
      unzReadCurrentFile(workbook_.Zip(), buffer_.data(), static_cast<unsigned>(buffer_.size()));
  if (got < 0) Fail(FileProblem::kDamagedWorkbook);
  if (got == 0) {
    open_ = false;
    // The whole part was read: its checksum must match.
    if (unzCloseCurrentFile(workbook_.Zip()) != UNZ_OK) Fail(FileProblem::kDamagedWorkbook);
    return false;
  }
  inflated_ += static_cast<unsigned>(got);
  pending_ += static_cast<unsigned>(got);
  if (inflated_ > allowed_ || pending_ > workbook_.Limits().MostXmlTokenBytes)
    Fail(FileProblem::kWorkbookTooLarge);
  xml_.addData(QByteArray(buffer_.data(), got));
  return true;
}

bool PartXml::Next() {
  for (;;) {
    const QXmlStreamReader::TokenType token = xml_.readNext();
    if (token == QXmlStreamReader::Invalid) {
      if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        Fail(FileProblem::kDamagedWorkbook);
      if (Feed()) continue;
      if (rootClosed_) return false;
      Fail(FileProblem::kDamagedWorkbook);
    }
    pending_ = 0;
    switch (token) {
      case QXmlStreamReader::DTD:
        // No part of a workbook has a document type; entities declared in one are how
        // an XML bomb multiplies.
        Fail(FileProblem::kDamagedWorkbook);
      case QXmlStreamReader::StartElement:
        if (++depth_ > kMostXmlDepth) Fail(FileProblem::kDamagedWorkbook);
        break;
      case QXmlStreamReader::EndElement:
        if (--depth_ == 0) rootClosed_ = true;
        break;
      case QXmlStreamReader::EndDocument:
        return false;
      default:
        break;
    }
    return true;
  }
}

QStringView PartXml::Attribute(QStringView name) const {
  for (const QXmlStreamAttribute& attribute : xml_.attributes())
    if (attribute.qualifiedName() == name) return attribute.value();
  return {};
}

std::vector<Relationship> ReadRelationships(Workbook& workbook, const std::string& source) {
  std::vector<Relationship> relationships;
  const std::string part = RelationshipsOf(source);
  if (!workbook.Locate(part)) return relationships;
  PartXml xml(workbook, part, workbook.Limits().MostPartBytes);
  const std::string folder = FolderOf(source);
  while (xml.Next()) {
    if (!xml.IsStart() || xml.Name() != u"Relationship") continue;
    if (xml.Attribute(u"TargetMode") == u"External") continue;
    relationships.push_back({xml.Attribute(u"Id").toString(), xml.Attribute(u"Type").toString(),
                             ResolveTarget(folder, xml.Attribute(u"Target").toString())});
  }
  return relationships;
}

// The workbook part: named by the package's relationships, where Excel, LibreOffice and
// WPS all put it otherwise.
std::string WorkbookPart(Workbook& workbook) {
  for (const Relationship& relationship : ReadRelationships(workbook, ""))
    if (TypeIs(relationship, u"officeDocument")) return relationship.Target;
  return "xl/workbook.xml";
}

struct Sheet {
  QString RelationshipId;
  bool Visible = true;
};

std::vector<Sheet> ReadSheets(Workbook& workbook, const std::string& part) {
  std::vector<Sheet> sheets;
  PartXml xml(workbook, part, workbook.Limits().MostPartBytes);
  while (xml.Next()) {
    if (xml.IsEnd() && xml.Name() == u"sheets") break;
    if (!xml.IsStart() || xml.Name() != u"sheet") continue;
    Sheet sheet;
    for (const QXmlStreamAttribute& attribute : xml.Xml().attributes()) {
      // r:id, whichever prefix the relationships' namespace has.
      if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
        sheet.RelationshipId = attribute.value().toString();
      if (attribute.name() == u"state") sheet.Visible = attribute.value() == u"visible";
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

// The text of a string item (<si> of the shared strings, <is> of an inline string): its
// <t> elements joined, those inside phonetic guides (<rPh>) left out.
class StringItem {
 public:
  explicit StringItem(std::size_t mostChars) : mostChars_(mostChars) {}
  void Clear() {
    text_.clear();
    phonetic_ = 0;
    inText_ = false;
  }
  // Takes a token inside the item; false when the text grew past its cap.
  bool Take(const PartXml& xml) {
    if (xml.IsStart()) {
      if (xml.Name() == u"rPh") ++phonetic_;
      if (xml.Name() == u"t") inText_ = phonetic_ == 0;
    } else if (xml.IsEnd()) {
      if (xml.Name() == u"rPh") --phonetic_;
      if (xml.Name() == u"t") inText_ = false;
    } else if (xml.IsText() && inText_) {
      text_ += xml.Xml().text();
      return static_cast<std::size_t>(text_.size()) <= mostChars_;
    }
    return true;
  }
  const QString& Text() const { return text_; }

 private:
  std::size_t mostChars_;
  QString text_;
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
    const XlsxLimits& limits = workbook.Limits();
    PartXml xml(workbook, part, limits.MostSharedStringsPartBytes);
    StringItem item(limits.MostSharedStringBytes);
    bool inItem = false;
    while (xml.Next()) {
      if (xml.IsStart() && xml.Name() == u"si") {
        item.Clear();
        inItem = true;
      } else if (xml.IsEnd() && xml.Name() == u"si") {
        inItem = false;
        bytes_ += item.Text().toStdString();
        if (bytes_.size() > limits.MostSharedStringBytes ||
            ends_.size() >= limits.MostSharedStrings)
          xml.Fail(FileProblem::kWorkbookTooLarge);
        ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
      } else if (inItem && !item.Take(xml)) {
        xml.Fail(FileProblem::kWorkbookTooLarge);
      }
    }
  }

 private:
  std::string bytes_;
  std::vector<std::uint32_t> ends_;
};

// The 0-based column of a cell reference such as "B3": nullopt without letters,
// kMostSheetColumns or more beyond XFD.
std::optional<std::size_t> ColumnOf(QStringView reference) {
  std::size_t column = 0;
  qsizetype i = 0;
  for (; i < reference.size(); ++i) {
    const char16_t c = reference[i].unicode();
    const char16_t upper = c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c;
    if (upper < u'A' || upper > u'Z') break;
    column = column * 26 + (upper - u'A' + 1);
    if (column > kMostSheetColumns) return kMostSheetColumns;
  }
  if (i == 0) return std::nullopt;
  return column - 1;
}

// A whole decimal number of at most `most`, or nullopt.
std::optional<std::size_t> NumberOf(QStringView text, std::size_t most) {
  if (text.isEmpty()) return std::nullopt;
  std::size_t number = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    number = number * 10 + (c.unicode() - u'0');
    if (number > most) return std::nullopt;
  }
  return number;
}

// Reads the sheet's rows and hands them on.
class SheetReader {
 public:
  SheetReader(const SharedStrings& strings, const RowVisitor& visit, const XlsxLimits& limits)
      : strings_(strings), visit_(visit), limits_(limits), item_(limits.MostRowBytes) {}

  void Read(Workbook& workbook, const std::string& part) {
    PartXml xml(workbook, part, limits_.MostSheetBytes);
    while (xml.Next()) {
      if (xml.IsStart()) {
        Start(xml);
      } else if (xml.IsEnd()) {
        if (xml.Name() == u"sheetData") return;  // what follows holds no cells
        End(xml);
      } else if (xml.IsText()) {
        if (inValue_) {
          value_ += xml.Xml().text();
          if (static_cast<std::size_t>(value_.size()) > limits_.MostRowBytes)
            xml.Fail(FileProblem::kWorkbookTooLarge);
        } else if (inInline_ && !item_.Take(xml)) {
          xml.Fail(FileProblem::kWorkbookTooLarge);
        }
      }
    }
  }

 private:
  void Start(PartXml& xml) {
    const QStringView name = xml.Name();
    if (inInline_) {
      item_.Take(xml);
    } else if (inCell_) {
      if (name == u"v") inValue_ = true;
      if (name == u"is") {
        inInline_ = true;
        item_.Clear();
      }
    } else if (inRow_) {
      if (name == u"c") StartCell(xml);
    } else if (name == u"row") {
      StartRow(xml);
    }
  }

  void End(PartXml& xml) {
    const QStringView name = xml.Name();
    if (inInline_) {
      if (name == u"is") {
        inInline_ = false;
      } else {
        item_.Take(xml);
      }
    } else if (inValue_) {
      if (name == u"v") inValue_ = false;
    } else if (inCell_) {
      if (name == u"c") EndCell(xml);
    } else if (inRow_ && name == u"row") {
      inRow_ = false;
      if (!IsBlankRow(cells_)) visit_(rowNumber_, cells_);
      cells_.clear();
    }
  }

  void StartRow(PartXml& xml) {
    if (++rows_ > kMostSheetRows) xml.Fail(FileProblem::kWorkbookTooLarge);
    const QStringView number = xml.Attribute(u"r");
    if (number.isEmpty()) {
      ++rowNumber_;
    } else {
      const auto given = NumberOf(number, kMostSheetRows);
      if (!given || *given == 0) xml.Fail(FileProblem::kDamagedWorkbook);
      rowNumber_ = *given;
    }
    if (rowNumber_ > kMostSheetRows) xml.Fail(FileProblem::kDamagedWorkbook);
    inRow_ = true;
    nextColumn_ = 0;
    rowBytes_ = 0;
    cells_.clear();
  }

  void StartCell(PartXml& xml) {
    if (++cellCount_ > limits_.MostCells) xml.Fail(FileProblem::kWorkbookTooLarge);
    column_ = nextColumn_;
    type_.clear();
    for (const QXmlStreamAttribute& attribute : xml.Xml().attributes()) {
      if (attribute.qualifiedName() == u"r") {
        if (const auto column = ColumnOf(attribute.value())) column_ = *column;
      } else if (attribute.qualifiedName() == u"t") {
        type_ = attribute.value().toString();
      }
    }
    if (column_ >= kMostSheetColumns) xml.Fail(FileProblem::kDamagedWorkbook);
    inCell_ = true;
    value_.clear();
    item_.Clear();
  }

  void EndCell(PartXml& xml) {
    inCell_ = false;
    nextColumn_ = column_ + 1;
    std::string text = CellText();
    if (text.empty()) return;
    rowBytes_ += text.size();
    if (rowBytes_ > limits_.MostRowBytes) xml.Fail(FileProblem::kWorkbookTooLarge);
    if (column_ >= cells_.size()) cells_.resize(column_ + 1);
    cells_[column_] = std::move(text);
  }

  std::string CellText() const {
    if (type_ == u"inlineStr") return item_.Text().toStdString();
    if (type_ == u"s") {
      const auto index = NumberOf(value_, std::size_t{1} << 40);
      return index ? std::string(strings_.At(*index)) : std::string();
    }
    if (type_ == u"b") {
      if (value_ == u"1") return "TRUE";
      if (value_ == u"0") return "FALSE";
    }
    if (type_.isEmpty() || type_ == u"n") return GeneralNumberText(value_.toStdString());
    return value_.toStdString();  // str (a formula's text), e (an error), d (a date)
  }

  const SharedStrings& strings_;
  const RowVisitor& visit_;
  const XlsxLimits& limits_;
  StringItem item_;
  std::vector<std::string> cells_;
  QString value_;
  QString type_;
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
    if (found == relationships.end() || !TypeIs(*found, u"worksheet")) continue;
    if (!firstSheet) firstSheet = found->Target;
    if (sheet.Visible && !firstVisibleSheet) firstVisibleSheet = found->Target;
  }
  const std::optional<std::string> sheet = firstVisibleSheet ? firstVisibleSheet : firstSheet;
  if (!sheet) return;  // a workbook of chart sheets only: no rows

  SharedStrings strings;
  for (const Relationship& relationship : relationships) {
    if (TypeIs(relationship, u"sharedStrings")) {
      strings.Read(workbook, relationship.Target);
      break;
    }
  }
  SheetReader(strings, visit, limits).Read(workbook, *sheet);
}

void ReadXlsxRows(const std::filesystem::path& file, const RowVisitor& visit) {
  const std::string bytes = ReadWholeFile(file, kMostListBytes);
  ParseXlsxRows(bytes, file, visit);
}

}  // namespace tovrani
