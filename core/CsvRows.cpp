#include "core/CsvRows.h"

#include <cstddef>
#include <string>
#include <vector>

#include "core/Utf8.h"

namespace tovrani {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The line ends in `text` (CR LF, LF, a lone CR), with `next` the byte after it, so that
// a CR at the end of one span is paired with an LF that starts the next.
std::size_t CountLineEnds(std::string_view text, char next) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++count;
    } else if (text[i] == '\r') {
      const char after = i + 1 < text.size() ? text[i + 1] : next;
      if (after != '\n') ++count;
    }
  }
  return count;
}

class CsvReader {
 public:
  CsvReader(std::string_view bytes, const RowVisitor& visit, UnclosedQuote unclosed)
      : bytes_(bytes), visit_(visit), unclosed_(unclosed) {
    if (bytes_.starts_with(kUtf8Bom)) pos_ = kUtf8Bom.size();
  }

  // True when the text ends inside a quote that never closes.
  bool Run() {
    std::vector<std::string> cells;
    std::string dropped;
    while (pos_ < bytes_.size()) {
      const std::size_t rowLine = line_;
      cells.clear();
      bool rowGoesOn = true;
      while (rowGoesOn) {
        std::string& cell = cells.size() < kMostSheetColumns ? cells.emplace_back() : dropped;
        cell.clear();
        rowGoesOn = ReadField(cell);
      }
      if (!IsBlankRow(cells)) visit_(rowLine, cells);
    }
    return unclosedQuote_ != kNone;
  }

 private:
  // Reads one field into `cell` and the comma or line end after it; true when a comma
  // ended it, so that another field of the same row follows.
  bool ReadField(std::string& cell) {
    if (pos_ < bytes_.size() && bytes_[pos_] == '"' && pos_ != unclosedQuote_) ReadQuoted(cell);
    // The unquoted field, or what follows a closing quote.
    const std::size_t end = bytes_.find_first_of(",\r\n", pos_);
    const std::size_t stop = end == kNone ? bytes_.size() : end;
    cell.append(bytes_.substr(pos_, stop - pos_));
    pos_ = stop;
    if (pos_ == bytes_.size()) return false;
    const char delimiter = bytes_[pos_++];
    if (delimiter == ',') return true;
    if (delimiter == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
    ++line_;
    return false;
  }

  // Reads a quoted field up to its closing quote. One that never closes is left for the
  // caller to read as unquoted: after that, every later run of quotes has an even length
  // (the scan took them in pairs), so every later quoted field closes within its first
  // run, and no byte is scanned to the end twice.
  void ReadQuoted(std::string& cell) {
    const std::size_t open = pos_;
    std::size_t at = open + 1;
    for (;;) {
      const std::size_t quote = bytes_.find('"', at);
      if (quote == kNone) {
        unclosedQuote_ = open;
        if (unclosed_ == UnclosedQuote::kTakesTheRest) {
          cell.append(bytes_.substr(at));
          pos_ = bytes_.size();
          return;
        }
        cell.clear();
        return;
      }
      cell.append(bytes_.substr(at, quote - at));
      if (quote + 1 < bytes_.size() && bytes_[quote + 1] == '"') {
        cell += '"';
        at = quote + 2;
        continue;
      }
      line_ += CountLineEnds(bytes_.substr(open + 1, quote - open - 1), '"');
      pos_ = quote + 1;
      return;
    }
  }

  std::string_view bytes_;
  const RowVisitor& visit_;
  UnclosedQuote unclosed_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t unclosedQuote_ = kNone;
};

}  // namespace

bool ParseCsvRows(std::string_view bytes, const RowVisitor& visit, UnclosedQuote unclosed) {
  return CsvReader(bytes, visit, unclosed).Run();
}

}  // namespace tovrani
