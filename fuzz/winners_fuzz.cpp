// Feeds arbitrary bytes to the winners record's reader as a record a person may have edited,
// with a winner to add to it. The reader must agree with a second, plain reading; the rows it
// gives must read back the same once written; a row added to any record must read back as the
// last row, with every row before it unchanged; and no field goes out as a formula.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/SheetRows.h"
#include "core/WinnersRecord.h"

namespace {

using tovrani::WinnerRow;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool IsFormulaStart(char c) {
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// A field that began with ' in front of what a spreadsheet would run gets it taken off.
std::string Unguarded(std::string field) {
  std::size_t quotes = 0;
  while (quotes < field.size() && field[quotes] == '\'') ++quotes;
  if (quotes > 0 && quotes < field.size() && IsFormulaStart(field[quotes])) field.erase(0, 1);
  return field;
}

// A second reading of RFC 4180, written as the usual state machine: where the first reading
// looks ahead for a doubled quote, this one remembers that it has just seen a quote.
std::vector<WinnerRow> ReferenceRead(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  enum class State { kFieldStart, kPlain, kQuoted, kQuoteInQuoted };
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> fields(1);
  State state = State::kFieldStart;
  bool afterCr = false;
  for (const char c : bytes) {
    if (afterCr) {
      afterCr = false;
      if (c == '\n') continue;  // the second half of a CR LF
    }
    if (state == State::kQuoted) {
      if (c == '"')
        state = State::kQuoteInQuoted;
      else
        fields.back() += c;
      continue;
    }
    if (state == State::kQuoteInQuoted) {
      if (c == '"') {
        fields.back() += '"';
        state = State::kQuoted;
        continue;
      }
      state = State::kPlain;  // the quoted part is over; the rest of the field is plain
    }
    if (c == ',') {
      fields.emplace_back();
      state = State::kFieldStart;
    } else if (c == '\r' || c == '\n') {
      lines.push_back(fields);
      fields.assign(1, std::string());
      state = State::kFieldStart;
      afterCr = c == '\r';
    } else if (c == '"' && state == State::kFieldStart) {
      state = State::kQuoted;
    } else {
      fields.back() += c;
      state = State::kPlain;
    }
  }
  if (fields.size() > 1 || !fields[0].empty()) lines.push_back(fields);

  // Rows of nothing but blanks (bytes up to a space, in the sheet's columns) are no rows; the
  // first row left is the header when its first field is text without a digit.
  std::vector<std::vector<std::string>> kept;
  for (std::vector<std::string>& f : lines) {
    bool blank = true;
    for (std::size_t i = 0; i < f.size() && i < tovrani::kMostSheetColumns; ++i)
      for (const char c : f[i])
        if (static_cast<unsigned char>(c) > 0x20) blank = false;
    if (!blank) kept.push_back(std::move(f));
  }
  const bool header = !kept.empty() && !kept[0][0].empty() &&
                      kept[0][0].find_first_of("0123456789") == std::string::npos;
  std::vector<WinnerRow> rows;
  for (std::size_t i = header ? 1 : 0; i < kept.size(); ++i) {
    std::vector<std::string>& f = kept[i];
    while (f.size() < 6) f.emplace_back();
    rows.push_back({Unguarded(f[0]), Unguarded(f[1]), Unguarded(f[2]), Unguarded(f[3]),
                    Unguarded(f[4]), Unguarded(f[5])});
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // A winner to add, then the record.
  std::array<std::string, 6> fields;
  for (std::string& field : fields) field = input.ConsumeRandomLengthString(64);
  // Every row the program writes starts with the time of its stop.
  const WinnerRow winner{
      "2026-12-15 20:01:02" + fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  const std::string record = input.ConsumeRemainingBytesAsString();

  const std::vector<WinnerRow> rows = tovrani::ParseWinners(record);
  Check(rows == ReferenceRead(record));

  // What was read is written back the same way and reads back the same.
  std::string written = "\xEF\xBB\xBF" + tovrani::CsvHeader();
  for (const WinnerRow& row : rows) written += tovrani::CsvRow(row);
  Check(tovrani::ParseWinners(written) == rows);

  // A winner added to whatever the record holds is its last row, and joins nothing.
  std::vector<WinnerRow> withWinner = rows;
  withWinner.push_back(winner);
  Check(tovrani::ParseWinners(record + tovrani::BytesToAppend(record, winner)) == withWinner);

  // No field goes out in a form a spreadsheet would run.
  for (const std::string& field : fields) {
    const std::string out = tovrani::CsvField(field);
    const std::size_t first = out.starts_with('"') ? 1 : 0;
    Check(out.size() == first || !IsFormulaStart(out[first]));
  }
  return 0;
}
