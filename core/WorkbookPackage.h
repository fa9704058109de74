// Internal to core/XlsxReader.cpp: a workbook's package, its zip read from memory by minizip,
// its parts found through relationships and each parsed by expat as it inflates, within XlsxLimits.
#pragma once

#include <expat.h>
#include <minizip/unzip.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileReader.h"
#include "core/XlsxReader.h"

namespace tovrani {

// Throws the FileError of `problem` for the workbook `file`, its path made absolute.
[[noreturn]] void FailWorkbook(const std::filesystem::path& file, FileProblem problem);

// minizip reads the file's bytes from memory through these.
struct MemoryStream {
  std::string_view Bytes;
  std::uint64_t Position = 0;
};

// The workbook's zip, read from its bytes in memory, and the caps its parts are read within.
class Workbook {
 public:
  Workbook(std::string_view bytes, const std::filesystem::path& file, const XlsxLimits& limits);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  bool Locate(const std::string& part) {
    return !part.empty() && unzLocateFile(zip_, part.c_str(), 2 /* any case */) == UNZ_OK;
  }
  unzFile Zip() const { return zip_; }
  const XlsxLimits& Limits() const { return limits_; }
  std::uint64_t Size() const { return stream_.Bytes.size(); }
  [[noreturn]] void Fail(FileProblem problem) const { FailWorkbook(file_, problem); }

 private:
  MemoryStream stream_;
  std::filesystem::path file_;
  const XlsxLimits& limits_;
  unzFile zip_ = nullptr;
};

// A relationship of a part to another, from a .rels part.
struct Relationship {
  std::string Id;
  std::string Type;
  std::string Target;  // the part's name in the zip, resolved
};

// Whether the relationship's type is of that kind ("worksheet", "sharedStrings", ...).
bool TypeIs(const Relationship& relationship, std::string_view kind);

// An element's attributes as expat gives them: name, value, name, value, ..., null.
using Attributes = const XML_Char**;

// The value of the attribute of that (qualified) name, or null.
inline const char* AttributeOf(Attributes attributes, std::string_view name) {
  for (; attributes[0] != nullptr; attributes += 2)
    if (name == attributes[0]) return attributes[1];
  return nullptr;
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

// Parses `part`, found without regard to case, as it inflates, handing its elements to
// `handler`; the part may inflate to `mostBytes`. An error the handler throws comes out here.
void ParsePart(Workbook& workbook, const std::string& part, std::uint64_t mostBytes,
               PartHandler& handler);

// The relationships of the part `source` ("" for the package's) whose type is one of
// `kinds` (see TypeIs), their targets resolved to part names; none when it has no
// relationships part. External targets are left out. Only the kinds asked for are kept, so
// that a workbook of a hundred thousand relationships of other kinds costs no memory.
std::vector<Relationship> ReadRelationships(Workbook& workbook, const std::string& source,
                                            std::initializer_list<std::string_view> kinds);

// The workbook part: named by the package's relationships, where Excel, LibreOffice and
// WPS all put it otherwise.
std::string WorkbookPart(Workbook& workbook);

}  // namespace tovrani
