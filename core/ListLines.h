// The lines of a list file: where each one ends (CR LF, LF or a lone CR), how many there may
// be, and which bytes count as blanks around a name. The pool's builder walks every byte of
// a list through these, so the walk goes eight bytes at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/ByteWords.h"
#include "core/TextBlanks.h"

namespace tovrani {

// At least as many as the lines the bytes hold, and seldom more: the larger of the counts of
// LFs and of CRs, plus one. Only a file that mixes lone CRs and LFs holds more.
std::size_t EstimateLines(std::string_view bytes);

// The first LF or CR at or after p, or end; sets `tab` when a TAB comes before it. Eight
// bytes at a time: a word is looked at closely only when it holds a byte below 0x0E.
inline const char* FindLineBreak(const char* p, const char* const end, bool& tab) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  while (end - p >= 8) {
    const std::uint64_t w = Load64(p);
    const std::uint64_t below = (w - 0x0E * kOnes) & ~w & (0x80 * kOnes);
    if (below == 0) {
      p += 8;
      continue;
    }
    // The lowest flagged byte is a true one; it may be a TAB or another control byte.
    p += std::countr_zero(below) / 8;
    if (*p == '\n' || *p == '\r') return p;
    tab = tab || *p == '\t';
    ++p;
  }
  for (; p < end && *p != '\n' && *p != '\r'; ++p) tab = tab || *p == '\t';
  return p;
}

// Splits the bytes into lines (CR LF, LF or a lone CR) and hands each non-empty one on,
// with its 1-based number among all the lines of the file and whether it holds a TAB, to
// onLine(std::string_view line, std::size_t number, bool tab), which returns whether to go on.
template <typename OnLine>
void ForEachLine(std::string_view bytes, OnLine&& onLine) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  std::size_t number = 0;
  while (p < end) {
    bool tab = false;
    const char* lineEnd = FindLineBreak(p, end, tab);
    // The line break's own length: none after the last line, two for CR LF. Pointers never
    // go past the end of the bytes.
    const char* next = lineEnd;
    if (lineEnd < end) {
      ++next;
      if (*lineEnd == '\r' && next < end && *next == '\n') ++next;
    }
    ++number;
    if (lineEnd > p) {
      if (!onLine(std::string_view(p, lineEnd - p), number, tab)) return;
    }
    p = next;
  }
}

// A sheet saved as tab-separated text: every line that holds more than blanks holds a TAB
// (and there is such a line).
bool EveryLineHoldsATab(std::string_view bytes);

}  // namespace tovrani
