// Zip files and small .xlsx workbooks made in memory, for tests and benchmarks that need a
// workbook of a particular shape: odd part names, a bomb, a hundred thousand rows. The zip
// is written by minizip, the library that reads it in the program.
#pragma once

#include <minizip/zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovrani {

// Builds a zip archive wholly in memory and, on top of it, the XML parts of a one-sheet workbook.
// MakeWorkbook takes its parts from WorkbookParts and hands them to MakeZip, which gives minizip a
// table of callbacks in place of a file. Those callbacks share one Sink, passed to them as the
// stream, so it has to outlive the zip handle. The archive is whole only after zipClose, which
// writes the directory at its end. Rows and shared strings go into the XML as they come, so the
// caller does the escaping.
struct ZipPart {
  std::string Name;
  std::string Bytes;
  // At 0 MakeZip picks the stored method and the bytes go in unpacked; other levels are handed to
  // deflate.
  int Level = Z_DEFAULT_COMPRESSION;
};

namespace zip_maker {

// A byte string with a file position. Position may lie past the end after a Seek: Read then gives
// 0 bytes, and Write first fills the gap with zeros.
struct Sink {
  std::string Bytes;
  std::uint64_t Position = 0;
};

// The opaque pointer is the Sink that MakeZip set. Returned here, it becomes the stream of the
// other callbacks; a null would tell minizip that opening failed.
inline voidpf ZCALLBACK Open(voidpf opaque, const void*, int) { return opaque; }
inline uLong ZCALLBACK Read(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* sink = static_cast<Sink*>(stream);
  // The inner min keeps the subtraction from wrapping below zero. With 10 bytes and Position 8, a
  // request for 5 gives 2; with Position 12 it gives 10 - 10 = 0.
  const auto count = static_cast<uLong>(std::min<std::uint64_t>(
      size, sink->Bytes.size() - std::min<std::uint64_t>(sink->Position, sink->Bytes.size())));
  if (count > 0) std::memcpy(buffer, sink->Bytes.data() + sink->Position, count);
  sink->Position += count;
  return count;
}
inline uLong ZCALLBACK Write(voidpf, voidpf stream, const void* buffer, uLong size) {
  auto* sink = static_cast<Sink*>(stream);
  // Grows only when the write passes the end. minizip goes back to fill in an entry's checksum and
  // sizes once they are known, and that must overwrite: with 100 bytes, 4 bytes at 14 leave the
  // size at 100, while 4 bytes at 98 make it 102.
  if (sink->Position + size > sink->Bytes.size()) sink->Bytes.resize(sink->Position + size);
  std::memcpy(sink->Bytes.data() + sink->Position, buffer, size);
  sink->Position += size;
  return size;
}
inline ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) {
  return static_cast<Sink*>(stream)->Position;
}
inline long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* sink = static_cast<Sink*>(stream);
  // The offset counts from the start, the present position or the end; with 100 bytes, offset 0
  // from the end gives 100.
  const std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                             : origin == ZLIB_FILEFUNC_SEEK_CUR ? sink->Position
                                                                : sink->Bytes.size();
  sink->Position = base + offset;
  return 0;
}
// Nothing is freed, because the Sink is a local of MakeZip, which still reads its bytes after
// zipClose.
inline int ZCALLBACK Close(voidpf, voidpf) { return 0; }
inline int ZCALLBACK Error(voidpf, voidpf) { return 0; }

}  // namespace zip_maker

// A zip archive holding the parts, in order.
inline std::string MakeZip(const std::vector<ZipPart>& parts) {
  zip_maker::Sink sink;
  zlib_filefunc64_def functions{};
  functions.zopen64_file = zip_maker::Open;
  functions.zread_file = zip_maker::Read;
  functions.zwrite_file = zip_maker::Write;
  functions.ztell64_file = zip_maker::Tell;
  functions.zseek64_file = zip_maker::Seek;
  functions.zclose_file = zip_maker::Close;
  functions.zerror_file = zip_maker::Error;
  functions.opaque = &sink;
  zipFile zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
  if (zip == nullptr) throw std::runtime_error("zipOpen2_64 failed");
  for (const ZipPart& part : parts) {
    // The zeroed info holds no clock time, so an entry's date does not change from run to run.
    zip_fileinfo info{};
    // In a zip header a 32-bit size of 0xFFFFFFFF means that the real size is in the zip64 field,
    // so that very size needs zip64 too.
    const bool large = part.Bytes.size() >= 0xFFFFFFFFu;
    if (zipOpenNewFileInZip64(zip, part.Name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              part.Level == 0 ? 0 : Z_DEFLATED, part.Level, large) != ZIP_OK)
      throw std::runtime_error("zipOpenNewFileInZip64 failed");
    // minizip takes the count as an unsigned int, so a part goes in pieces of at most 1 GiB: 2.5
    // GiB as 1, 1 and 0.5. An empty part skips the loop and leaves an empty entry.
    for (std::size_t at = 0; at < part.Bytes.size(); at += 1u << 30) {
      const auto count =
          static_cast<unsigned>(std::min<std::size_t>(part.Bytes.size() - at, 1u << 30));
      if (zipWriteInFileInZip(zip, part.Bytes.data() + at, count) != ZIP_OK)
        throw std::runtime_error("zipWriteInFileInZip failed");
    }
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  return sink.Bytes;
}

inline constexpr const char* kSpreadsheetMain =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves both as the namespace of the r: prefix and as the stem of the relationship types, which
// append "/worksheet" and the like.
inline constexpr const char* kRelationshipTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The parts of a workbook with one sheet, whose <sheetData> content is `rows`, and, when
// `sharedStrings` is not empty, a shared strings part with those <si> items.
inline std::vector<ZipPart> WorkbookParts(const std::string& rows,
                                          const std::vector<std::string>& sharedStrings = {}) {
  const std::string rel = std::string(kRelationshipTypes);
  // The parts find one another by name: _rels/.rels leads to xl/workbook.xml, whose rId1 is looked
  // up in xl/_rels/workbook.xml.rels. Targets there are relative to xl/, so worksheets/sheet1.xml
  // means xl/worksheets/sheet1.xml. Renaming a part means changing its target too.
  std::vector<ZipPart> parts = {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" +
                              std::string(kSpreadsheetMain) + "\" xmlns:r=\"" + rel +
                              "\"><sheets><sheet name=\"名单\" sheetId=\"1\" "
                              "r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
           (sharedStrings.empty() ? std::string()
                                  : "<Relationship Id=\"rId2\" Type=\"" + rel +
                                        "/sharedStrings\" Target=\"sharedStrings.xml\"/>") +
           "</Relationships>"},
      {"xl/worksheets/sheet1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" +
                                       std::string(kSpreadsheetMain) + "\"><sheetData>" + rows +
                                       "</sheetData></worksheet>"},
  };
  // The same test as for the rId2 relationship above, so that the part and the link to it come or
  // stay away together.
  if (!sharedStrings.empty()) {
    std::string sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" +
                      std::string(kSpreadsheetMain) + "\">";
    // Order counts: a cell of type s names its text by position, 0 being the first item.
    for (const std::string& item : sharedStrings) sst += "<si>" + item + "</si>";
    parts.push_back({"xl/sharedStrings.xml", sst + "</sst>"});
  }
  return parts;
}

inline std::string MakeWorkbook(const std::string& rows,
                                const std::vector<std::string>& sharedStrings = {}) {
  return MakeZip(WorkbookParts(rows, sharedStrings));
}

}  // namespace tovrani
