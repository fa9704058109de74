// The rows of a .csv file, as Excel writes it ("CSV UTF-8" and "CSV (逗号分隔)"): fields
// separated by commas, a field in double quotes may hold commas, line breaks and quotes
// doubled (RFC 4180). The bytes are scanned as they are: in UTF-8 every byte of a
// character beyond ASCII is 0x80 or above, and in GBK a trail byte is 0x40 or above, so
// neither can be taken for a comma (0x2C), a quote (0x22), CR or LF. Cells stay in the
// file's encoding. The caller turns a UTF-16 file into UTF-8 first.
#pragma once

#include <string_view>

#include "core/SheetRows.h"

namespace tovrani {

// Hands every row of `bytes` that is not blank to `visit` (see core/SheetRows.h), with the
// number of the line where the row starts (CR LF, LF or a lone CR ends a line, inside
// quotes too), so that a row's number is the line a text editor shows. A UTF-8
// byte-order mark at the start is skipped. Malformed quoting is read as Excel reads it,
// with one exception:
//  - a quote inside a field that did not start with one is an ordinary character;
//  - after a quoted field's closing quote, what follows up to the next comma or line end
//    is added to the field as it stands;
//  - an opening quote that is never closed is an ordinary character, and its field ends at
//    the next comma or line end. Excel would take the rest of the file into that one cell,
//    and every entrant after it would silently be missing from the draw.
// A row's cells beyond the kMostSheetColumns-th are dropped. Never fails.
//
// The winners record (core/WinnersRecord.h) is read by the same scanner, with one rule of
// its own: there an opening quote that never closes can only be a row that a power cut left
// half written, and the appender closes it before the next row, so it takes the rest of the
// text as RFC 4180 says (kTakesTheRest). Returns whether the text ends inside such a quote.
enum class UnclosedQuote { kIsPlainText, kTakesTheRest };
bool ParseCsvRows(std::string_view bytes, const RowVisitor& visit,
                  UnclosedQuote unclosed = UnclosedQuote::kIsPlainText);

}  // namespace tovrani
