// libxlsxwriter writes only to a named file (the version Debian ships has no memory
// output), so the workbook goes to a scratch file of its own first, is read back whole and
// then put at the organiser's file as any export is. Every call of the library is checked:
// it reports failures as return values and never ends the program itself.
#include "core/ResultsWorkbook.h"

#include <xlsxwriter.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "core/Evening.h"
#include "core/ExportFile.h"
#include "core/FileReader.h"
#include "core/PathText.h"
#include "core/Utf8.h"

namespace tovrani {
namespace {

// Excel holds at most this many characters in a cell.
constexpr std::size_t kMostCellCharacters = 32767;
// Column widths in Excel's units (the width of a digit): room for a short header, and
// never wider than a screen.
constexpr double kNarrowestColumn = 8;
constexpr double kWidestColumn = 60;
// A workbook of an evening's winners is a few hundred kilobytes; this is far beyond it.
constexpr std::uint64_t kMostWorkbookBytes = std::uint64_t{256} << 20;

// One character of `text` from `at` on, which moves past it; a malformed byte (strict UTF-8
// as core/Utf8 checks it) is U+FFFD and moves one byte.
char32_t NextCharacter(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  }
  if (length == 0 || at + length > text.size()) {
    ++at;
    return U'\uFFFD';
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return U'\uFFFD';
    }
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return U'\uFFFD';
  }
  at += length;
  return c;
}

// East Asian wide and full-width characters, as a spreadsheet in a Chinese font draws them.
bool IsWide(char32_t c) {
  struct Range {
    char32_t First, Last;
  };
  static constexpr Range kWide[] = {
      {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF}, {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F},
      {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
  };
  for (const Range& r : kWide)
    if (c >= r.First && c <= r.Last) return true;
  return false;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A cell's text as the sheet's XML may hold it: well-formed UTF-8, within Excel's length, and
// no character XML 1.0 refuses (a hand-edited record may hold anything): a control other
// than TAB, LF and CR, U+FFFE or U+FFFF, a malformed byte or a lone surrogate each becomes
// U+FFFD, so the person can see that something was there. Replaced rather than dropped: a
// name that loses a character silently could be taken for another person's.
//
// A spreadsheet reads "_xHHHH_" in a string as the character U+HHHH (the ST_Xstring escape of
// Office Open XML, which the library uses for the controls it escapes), so text that looks
// like one has its underscore escaped as "_x005F_" and shows as typed.
std::string CellText(std::string_view text) {
  std::string cell;
  cell.reserve(text.size());
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size() && characters < kMostCellCharacters; ++characters) {
    const std::size_t from = at;
    char32_t c = NextCharacter(text, at);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF)
      c = U'\uFFFD';
    if (c == '_' && from + 7 <= text.size() && text[from + 1] == 'x' && text[from + 6] == '_' &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from) + 2,
                    text.begin() + static_cast<std::ptrdiff_t>(from) + 6, IsHexDigit))
      cell += "_x005F";
    AppendUtf8(cell, c);
  }
  return cell;
}

struct Column {
  const char* Header;
  std::string (*Text)(const WinnerRow&);
};

constexpr Column kWinnersColumns[] = {
    {"奖项", [](const WinnerRow& r) { return r.Prize; }},
    {"姓名", [](const WinnerRow& r) { return r.Name; }},
    {"备注", [](const WinnerRow& r) { return r.Remark; }},
    {"时间", [](const WinnerRow& r) { return r.Time; }},
    {"名单文件", [](const WinnerRow& r) { return r.ListFile; }},
};

constexpr Column kVoidedColumns[] = {
    {"奖项", [](const WinnerRow& r) { return r.Prize; }},
    {"姓名", [](const WinnerRow& r) { return r.Name; }},
    {"备注", [](const WinnerRow& r) { return r.Remark; }},
    {"时间", [](const WinnerRow& r) { return r.Time; }},
    {"原因", VoidReason},
};

// One sheet: the header in bold and frozen above the rows, every cell a string, each
// column as wide as its widest text.
template <std::size_t N>
lxw_error WriteSheet(lxw_workbook* book, const char* name, const Column (&columns)[N],
                     const std::vector<WinnerRow>& rows, lxw_format* bold) {
  lxw_worksheet* sheet = workbook_add_worksheet(book, name);
  if (sheet == nullptr) return LXW_ERROR_MEMORY_MALLOC_FAILED;
  for (std::size_t c = 0; c < N; ++c) {
    const auto column = static_cast<lxw_col_t>(c);
    std::size_t widest = DisplayWidth(columns[c].Header);
    if (const lxw_error e = worksheet_write_string(sheet, 0, column, columns[c].Header, bold))
      return e;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r + 1 >= LXW_ROW_MAX) return LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
      const std::string text = CellText(columns[c].Text(rows[r]));
      widest = std::max(widest, DisplayWidth(text));
      // A string, never worksheet_write_formula or a number: the cell shows what was typed.
      if (const lxw_error e = worksheet_write_string(sheet, static_cast<lxw_row_t>(r + 1), column,
                                                     text.c_str(), nullptr))
        return e;
    }
    const double width =
        std::clamp(static_cast<double>(widest) + 2, kNarrowestColumn, kWidestColumn);
    if (const lxw_error e = worksheet_set_column(sheet, column, column, width, nullptr)) return e;
  }
  worksheet_freeze_panes(sheet, 1, 0);
  return LXW_NO_ERROR;
}

// A folder's name as the library takes it, a narrow string. On Windows the library may
// open its files through the ANSI calls, so the folder goes by its short name, which is
// ASCII where the system keeps short names; our own file names are ASCII anyway.
std::string LibraryFolder(const std::filesystem::path& folder) {
#ifdef _WIN32
  const std::wstring name = folder.wstring();
  const DWORD length = ::GetShortPathNameW(name.c_str(), nullptr, 0);
  if (length > 0) {
    std::wstring shortName(length, L'\0');
    const DWORD written = ::GetShortPathNameW(name.c_str(), shortName.data(), length);
    if (written > 0 && written < length) {
      shortName.resize(written);
      return Utf8FromPath(std::filesystem::path(shortName));
    }
  }
  return Utf8FromPath(folder);
#else
  return folder.string();
#endif
}

std::filesystem::path ScratchFile(const std::filesystem::path& folder) {
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  const unsigned long process = ::GetCurrentProcessId();
#else
  const long process = static_cast<long>(::getpid());
#endif
  return folder /
         ("tovrani-results-" + std::to_string(process) + "-" + std::to_string(++counter) + ".xlsx");
}

// The scratch file never stays, whatever happens on the way.
class ScratchRemover {
 public:
  explicit ScratchRemover(std::filesystem::path file) : file_(std::move(file)) {}
  ScratchRemover(const ScratchRemover&) = delete;
  ScratchRemover& operator=(const ScratchRemover&) = delete;
  ~ScratchRemover() {
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
  }

 private:
  std::filesystem::path file_;
};

// The library's failures as the errno the organiser's message is made from: memory, or
// the disk (the library keeps no errno of its own).
int ErrnoOf(lxw_error error) { return error == LXW_ERROR_MEMORY_MALLOC_FAILED ? ENOMEM : EIO; }

}  // namespace

EveningResults ResultsOf(const std::vector<WinnerRow>& rows) {
  EveningResults results;
  results.Standing = StandingWinners(rows);
  for (const WinnerRow& row : rows)
    if (IsVoid(row)) results.Voided.push_back(row);
  return results;
}

std::vector<PrizeWinners> ByPrize(const std::vector<WinnerRow>& standing) {
  std::vector<PrizeWinners> prizes;
  for (const WinnerRow& row : standing) {
    auto it = std::find_if(prizes.begin(), prizes.end(),
                           [&](const PrizeWinners& p) { return p.Prize == row.Prize; });
    if (it == prizes.end()) it = prizes.insert(prizes.end(), {row.Prize, {}});
    it->Winners.push_back(row);
  }
  return prizes;
}

std::string EveningDate(const std::vector<WinnerRow>& rows) {
  if (rows.empty()) return {};
  const std::string_view time = rows.front().Time;
  if (time.size() < 10) return {};
  for (std::size_t i = 0; i < 10; ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? time[i] != '-' : (time[i] < '0' || time[i] > '9')) return {};
  }
  return std::string(time.substr(0, 10));
}

std::string VoidReason(const WinnerRow& voided) {
  std::string_view note = voided.Note;
  for (std::string_view marker : {"作废：", "作废:", "作废"}) {
    if (note.starts_with(marker)) {
      note.remove_prefix(marker.size());
      break;
    }
  }
  return note.empty() ? std::string("作废") : std::string(note);
}

std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < utf8.size();) width += IsWide(NextCharacter(utf8, at)) ? 2 : 1;
  return width;
}

void WriteResultsWorkbook(const std::filesystem::path& target, const std::vector<WinnerRow>& rows) {
  std::error_code ec;
  std::filesystem::path scratchFolder = std::filesystem::temp_directory_path(ec);
  if (ec) scratchFolder = target.parent_path();
  WriteResultsWorkbook(target, rows, scratchFolder);
}

void WriteResultsWorkbook(const std::filesystem::path& target, const std::vector<WinnerRow>& rows,
                          const std::filesystem::path& scratchFolder) {
  const EveningResults results = ResultsOf(rows);
  const std::filesystem::path scratch = ScratchFile(scratchFolder);
  const ScratchRemover remover(scratch);
  std::string tmpdir = LibraryFolder(scratchFolder);
  const std::string scratchName =
      tmpdir.empty() ? scratch.filename().string()
                     : tmpdir + static_cast<char>(std::filesystem::path::preferred_separator) +
                           scratch.filename().string();
  lxw_workbook_options options{};
  options.constant_memory = LXW_FALSE;
  options.tmpdir = tmpdir.empty() ? nullptr : tmpdir.data();
  options.use_zip64 = LXW_FALSE;
  lxw_workbook* book = workbook_new_opt(scratchName.c_str(), &options);
  if (book == nullptr) throw ExportWriteError(target, ENOMEM);

  lxw_error failure = LXW_NO_ERROR;
  lxw_format* bold = workbook_add_format(book);
  if (bold == nullptr) {
    failure = LXW_ERROR_MEMORY_MALLOC_FAILED;
  } else {
    format_set_bold(bold);
    failure = WriteSheet(book, kWinnersSheetName, kWinnersColumns, results.Standing, bold);
    if (failure == LXW_NO_ERROR)
      failure = WriteSheet(book, kVoidedSheetName, kVoidedColumns, results.Voided, bold);
  }
  // Closing frees the library's memory whatever happened before, and writes the file.
  const lxw_error closed = workbook_close(book);
  if (failure == LXW_NO_ERROR) failure = closed;
  if (failure != LXW_NO_ERROR) throw ExportWriteError(target, ErrnoOf(failure));

  std::string bytes;
  try {
    bytes = ReadWholeFile(scratch, kMostWorkbookBytes);
  } catch (const FileError&) {
    throw ExportWriteError(target, EIO);
  }
  PutExportFile(target, bytes);
}

}  // namespace tovrani
