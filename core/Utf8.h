// UTF-8 as a list file holds it: the strict check of whole lists and of single entries, the
// count of well-formed and malformed characters that decides a list's encoding, and the
// conversion of a UTF-16 list (Excel's "Unicode 文本") to UTF-8. Core has no text codec
// library of its own, and these are what the pool needs of one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovrani {

// The UTF-8 byte-order mark, which Windows programs put before UTF-8 text.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, and no character
// cut off at the end. Sets `hasHighByte` when the bytes hold any byte of 0x80 or above
// (leaves it alone otherwise). Sixteen bytes at a time where the target has SSE2, otherwise
// IsValidUtf8ByteByByte.
bool IsValidUtf8(std::string_view bytes, bool& hasHighByte);
bool IsValidUtf8(std::string_view bytes);

// The same check by a table-driven state machine, a byte at a time (with runs of ASCII
// skipped eight bytes at a time). What targets without SSE2 use; it is compiled everywhere,
// so that the tests hold the two forms to the same answers.
bool IsValidUtf8ByteByByte(std::string_view bytes, bool& hasHighByte);

// How many well-formed multi-byte UTF-8 characters some bytes hold, and how many malformed
// pieces (each maximal piece that cannot start or continue a character counts once, as a
// decoder replaces it by one replacement character).
struct Utf8Census {
  std::size_t Valid = 0;
  std::size_t Invalid = 0;
};
// Stops once `mostPieces` characters and pieces are counted.
Utf8Census CountUtf8(std::string_view bytes, std::size_t mostPieces);

void AppendUtf8(std::string& out, char32_t c);

// UTF-16 (after its byte-order mark) to UTF-8. An unpaired surrogate, or an odd last byte,
// becomes U+FFFD; the 1-based numbers of the lines where that happened go to `badLines`,
// counted the way the list's lines are (CR LF, LF or a lone CR ends a line).
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::vector<std::size_t>& badLines);

}  // namespace tovrani
