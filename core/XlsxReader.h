// The rows of an .xlsx workbook (Excel 2007 and later, and what LibreOffice and WPS save
// as .xlsx): the first worksheet, its cells as the organiser sees them, in UTF-8. The
// container is read by minizip (the zip engine QuaZip wraps, which Debian packages without
// Qt) and the XML by expat; each part is inflated in chunks and parsed as it comes, so a
// sheet costs the memory of its shared strings and one row. Rows go to a
// RowVisitor (core/SheetRows.h), as the .csv reader's do.
//
// A workbook that is not what it should be is refused with a FileError that names the
// file, within a second or so and in bounded memory:
//  - a password-protected workbook (an OLE compound file holding an "EncryptedPackage")
//    is kEncryptedWorkbook, an Excel 97-2003 .xls kOldWorkbook;
//  - a truncated or corrupt zip, a bad checksum, XML that is not well-formed, an XML
//    document type (the only way to an entity bomb) or a reference beyond Excel's grid is
//    kDamagedWorkbook;
//  - a part that inflates past its cap or to more than a hundred times its compressed
//    size, too many rows, cells, shared strings or zip entries, or a row or an XML token
//    too long (see XlsxLimits) is kWorkbookTooLarge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/SheetRows.h"

namespace tovrani {

// The caps, each far above what a real guest list needs. The most a reading holds at once
// is the file, its shared strings with their index, one row and one XML token.
struct XlsxLimits {
  // The workbook part and the relationships parts, inflated.
  std::uint64_t MostPartBytes = std::uint64_t{64} << 20;
  // The sheet and the shared strings part, inflated.
  std::uint64_t MostSheetBytes = std::uint64_t{2} << 30;
  std::uint64_t MostSharedStringsPartBytes = std::uint64_t{1} << 30;
  // The shared strings' text in UTF-8, and how many there are.
  std::uint64_t MostSharedStringBytes = std::uint64_t{256} << 20;
  std::size_t MostSharedStrings = std::size_t{16} << 20;
  // Cells of the sheet, empty ones too (Excel writes those for formatting).
  std::uint64_t MostCells = std::uint64_t{16} << 20;
  // One row's text in UTF-8 (shared strings repeated in it count each time).
  std::size_t MostRowBytes = std::size_t{16} << 20;
  // Bytes fed to the XML reader without a token coming out: a tag or text that long.
  std::size_t MostXmlTokenBytes = std::size_t{16} << 20;
  std::uint64_t MostZipEntries = 100000;
  // A part may inflate to this many times its compressed size once past the grace bytes.
  // Excel's parts rarely pass 20; a sheet of empty cells inflates about a thousandfold.
  std::uint64_t MostInflateRatio = 100;
  std::uint64_t InflateGraceBytes = std::uint64_t{1} << 20;
};

// Reads `file` (through the program's one way of reading a file, so the same checks and
// the list's size limit apply) and hands the first worksheet's rows to `visit`. The first
// worksheet is the first visible one in the workbook's tab order (the first of all when
// every worksheet is hidden); chart sheets are passed over. A cell shows: text as typed
// (rich text runs joined, phonetic guides left out), a number as a General cell shows it
// (core/GeneralNumber.h; a date stays its day number), a formula's last result, TRUE or
// FALSE, an error as its code (#N/A). Rows whose every cell is blank are skipped; a row's
// number is the sheet's. Throws FileError.
void ReadXlsxRows(const std::filesystem::path& file, const RowVisitor& visit);
// The same for a workbook's bytes already in memory; `file` names it in errors.
void ParseXlsxRows(std::string_view bytes, const std::filesystem::path& file,
                   const RowVisitor& visit, const XlsxLimits& limits = {});

}  // namespace tovrani
