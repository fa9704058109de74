// The evening's results as HR takes them home: an .xlsx workbook with a sheet 中奖名单 of
// those who hold a prize, in the order they won, and a sheet 作废 of the winners voided on
// the stage and why. Made from the rows the evening knows (core/Evening's Rows(): the
// record and any winners still waiting for it), never from the record file itself, which
// stays untouched. The workbook is written by libxlsxwriter into a scratch file and put in
// place through core/ExportFile.
//
// Every cell is text, whatever it looks like: an employee number 0123 keeps its 0, a name
// typed as =1+1 is shown as typed, never run as a formula, and so is _x0041_. A character
// the sheet's XML cannot carry (a control, U+FFFE, U+FFFF, a malformed byte) is shown as
// U+FFFD, so the workbook always opens.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/WinnersRecord.h"

namespace tovrani {

inline constexpr char kWinnersSheetName[] = "中奖名单";
inline constexpr char kVoidedSheetName[] = "作废";

// The rows of an evening split for the workbook: the standing winners in draw order (a
// voided winner's row taken back, the replacement kept) and the voids in the order they
// were made.
struct EveningResults {
  std::vector<WinnerRow> Standing;
  std::vector<WinnerRow> Voided;
};
EveningResults ResultsOf(const std::vector<WinnerRow>& rows);

// The standing winners of each prize, the prizes in the order their first winner was
// drawn, each prize's winners in draw order: the sign-off sheet's tables.
struct PrizeWinners {
  std::string Prize;
  std::vector<WinnerRow> Winners;
};
std::vector<PrizeWinners> ByPrize(const std::vector<WinnerRow>& standing);

// The evening's date as its first row's time has it ("2026-12-15"); empty when there is no
// row or its time does not start with a date.
std::string EveningDate(const std::vector<WinnerRow>& rows);

// Why a winner was voided, as the 作废 sheet shows it: the 说明 without its "作废：".
std::string VoidReason(const WinnerRow& voided);

// How many columns of a spreadsheet's width `utf8` takes: Chinese, Japanese and Korean
// characters and full-width forms two, everything else one (a malformed byte one).
std::size_t DisplayWidth(std::string_view utf8);

// Writes the workbook of `rows` to `target`, replacing a file of that name; nothing is left
// at `target` when it fails. `scratchFolder` takes the library's own scratch file (the
// system's temporary folder unless a test says otherwise). Throws ExportWriteError
// (core/ExportFile.h).
void WriteResultsWorkbook(const std::filesystem::path& target, const std::vector<WinnerRow>& rows);
void WriteResultsWorkbook(const std::filesystem::path& target, const std::vector<WinnerRow>& rows,
                          const std::filesystem::path& scratchFolder);

}  // namespace tovrani
