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
#include "core/WorkbookPackage.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

namespace tovrani {
namespace {

constexpr std::size_t kChunkBytes = 256 << 10;
// Excel's parts nest a few levels deep; a part nested thousands deep only costs memory.
constexpr int kMostXmlDepth = 256;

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

// The folder of a part's name, with its slash: "xl/" for "xl/workbook.xml".
std::string FolderOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target as a part name: relative to the source's folder unless it starts
// with a slash, with "." and ".." worked out.
std::string ResolveTarget(const std::string& sourceFolder, std::string_view target) {
  std::string path;
  if (target.starts_with('/')) {
    path = target.substr(1);
  } else {
    path = sourceFolder;
    path += target;
  }
  // Built in one string: a hostile workbook may have a hundred thousand targets.
  std::string resolved;
  resolved.reserve(path.size());
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string_view segment = std::string_view(path).substr(start, slash - start);
    if (segment == "..") {
      const std::size_t last = resolved.rfind('/');
      resolved.erase(last == std::string::npos ? 0 : last);
    } else if (!segment.empty() && segment != ".") {
      if (!resolved.empty()) resolved += '/';
      resolved += segment;
    }
    start = slash + 1;
  }
  return resolved;
}

// The relationships part of a part: "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
std::string RelationshipsOf(const std::string& part) {
  const std::string folder = FolderOf(part);
  return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

// A name without its namespace prefix: "c" for "x:c". Parts are parsed without namespace
// processing, which none of them needs and which would cost time on every element.
std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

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

}  // namespace

void FailWorkbook(const std::filesystem::path& file, FileProblem problem) {
  ThrowFileError(file, problem);
}

Workbook::Workbook(std::string_view bytes, const std::filesystem::path& file,
                   const XlsxLimits& limits)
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
  // A refusal from here on leaves the constructor, so the destructor would never close it.
  unz_global_info64 info{};
  const bool readable = unzGetGlobalInfo64(zip_, &info) == UNZ_OK;
  if (!readable || info.number_entry > limits.MostZipEntries) {
    unzClose(std::exchange(zip_, nullptr));
    Fail(readable ? FileProblem::kWorkbookTooLarge : FileProblem::kDamagedWorkbook);
  }
}

Workbook::~Workbook() {
  if (zip_ != nullptr) unzClose(zip_);
}

bool TypeIs(const Relationship& relationship, std::string_view kind) {
  // Transitional and Strict files differ in the type's address, not in its last word.
  const std::string_view type = relationship.Type;
  return type.size() > kind.size() && type.ends_with(kind) &&
         type[type.size() - kind.size() - 1] == '/';
}

void ParsePart(Workbook& workbook, const std::string& part, std::uint64_t mostBytes,
               PartHandler& handler) {
  PartParser(workbook, handler).Parse(part, mostBytes);
}

std::vector<Relationship> ReadRelationships(Workbook& workbook, const std::string& source,
                                            std::initializer_list<std::string_view> kinds) {
  struct Handler : PartHandler {
    std::string Folder;
    std::initializer_list<std::string_view> Kinds;
    std::vector<Relationship> Found;
    void Start(std::string_view name, Attributes attributes) override {
      if (name != "Relationship") return;
      const char* mode = AttributeOf(attributes, "TargetMode");
      if (mode != nullptr && std::string_view(mode) == "External") return;
      const char* type = AttributeOf(attributes, "Type");
      Relationship relationship{{}, type ? type : "", {}};
      if (std::none_of(Kinds.begin(), Kinds.end(),
                       [&](std::string_view kind) { return TypeIs(relationship, kind); }))
        return;
      const char* id = AttributeOf(attributes, "Id");
      const char* target = AttributeOf(attributes, "Target");
      relationship.Id = id ? id : "";
      relationship.Target = ResolveTarget(Folder, target ? target : "");
      Found.push_back(std::move(relationship));
    }
    void End(std::string_view) override {}
  } handler;
  handler.Folder = FolderOf(source);
  handler.Kinds = kinds;
  const std::string part = RelationshipsOf(source);
  if (workbook.Locate(part)) ParsePart(workbook, part, workbook.Limits().MostPartBytes, handler);
  return handler.Found;
}

std::string WorkbookPart(Workbook& workbook) {
  for (const Relationship& relationship : ReadRelationships(workbook, "", {"officeDocument"}))
    if (TypeIs(relationship, "officeDocument")) return relationship.Target;
  return "xl/workbook.xml";
}

}  // namespace tovrani
