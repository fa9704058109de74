// Any bytes as an .xlsx workbook: the reader either hands on rows that keep its promises or
// refuses the file with a FileError; it never crashes, hangs or lets another error out.
// The first byte chooses how the rest is used: as the whole file (seed the corpus with the
// workbooks of tests/data/sheets), or as the sheet's XML and the shared strings' XML
// (split at the first NUL byte) in a workbook made around them, so that the fuzzer works
// on the XML directly rather than through deflate.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/FileReader.h"
#include "core/XlsxReader.h"
#include "tests/WorkbookMaker.h"

namespace {

bool IsUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t length = c < 0x80         ? 1
                               : (c >> 5) == 6  ? 2
                               : (c >> 4) == 14 ? 3
                               : (c >> 3) == 30 ? 4
                                                : 0;
    if (length == 0 || i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string workbook;
  if (data[0] % 2 == 0) {
    workbook = std::string(input);
  } else {
    const std::size_t split = input.find('\0');
    const std::string sheet(input.substr(0, split));
    const std::string strings(split == std::string_view::npos ? "" : input.substr(split + 1));
    std::vector<tovrani::ZipPart> parts = tovrani::WorkbookParts("", {"<t>x</t>"});
    for (tovrani::ZipPart& part : parts) {
      part.Level = 0;  // stored: quicker, and the XML is what is being tried
      if (part.Name == "xl/worksheets/sheet1.xml") part.Bytes = sheet;
      if (part.Name == "xl/sharedStrings.xml") part.Bytes = strings;
    }
    workbook = tovrani::MakeZip(parts);
  }
  tovrani::XlsxLimits limits;
  // Small caps, so that each of them is reached by inputs of fuzzing size.
  limits.MostCells = 5000;
  limits.MostRowBytes = 4096;
  limits.MostSharedStrings = 500;
  limits.MostSharedStringBytes = 4096;
  limits.MostXmlTokenBytes = 8192;
  std::size_t lastRow = 0;
  try {
    tovrani::ParseXlsxRows(
        workbook, "fuzz.xlsx",
        [&](std::size_t number, std::vector<std::string>& cells) {
          Check(number >= 1 && number <= tovrani::kMostSheetRows);
          Check(!cells.empty() && cells.size() <= tovrani::kMostSheetColumns);
          Check(!tovrani::IsBlankRow(cells));
          std::size_t bytes = 0;
          for (const std::string& cell : cells) {
            Check(IsUtf8(cell));
            bytes += cell.size();
          }
          Check(bytes <= limits.MostRowBytes);
          lastRow = number;
        },
        limits);
  } catch (const tovrani::FileError& error) {
    Check(error.Path().filename() == "fuzz.xlsx");
  }
  (void)lastRow;
  return 0;
}
