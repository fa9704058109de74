// Folding the case of ASCII letters in bytes of either list encoding: two entrants are the
// same when their texts differ only in the case of ASCII letters. Nothing else folds (a
// full-width letter, an accented one, a GBK character's second byte), so that names in
// any script match byte for byte. Hot loops fold eight bytes at once (FoldWord).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/TextEncoding.h"

namespace tovrani {

inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

// A copy of `s` with its ASCII capitals folded, byte by byte (right for UTF-8 and ASCII).
inline std::string FoldedAscii(std::string_view s) {
  std::string folded(s);
  for (char& c : folded) c = FoldAscii(c);
  return folded;
}

// Folds the ASCII capitals of eight bytes at once; bytes of 0x80 and above stay.
inline std::uint64_t FoldWord(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low7 = w & ~kHigh;
  const std::uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;
  const std::uint64_t aboveZ = low7 + (0x7F - 'Z') * kOnes;
  const std::uint64_t upper = (atLeastA & ~aboveZ) & ~w & kHigh;
  return w | (upper >> 2);
}

// True when two byte strings are equal with every ASCII letter folded, byte by byte (right
// for UTF-8 and ASCII, where no byte of a longer character is an ASCII letter).
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);

// True when two byte strings are equal with ASCII letters folded character by character
// in the given encoding (in GBK the second byte of a two-byte character is never folded).
bool SameIgnoringCase(std::string_view a, std::string_view b, TextEncoding encoding);

// GBK text with its ASCII letters folded into `out` (the second byte of a two-byte
// character is kept). Returns whether every byte was part of a character of code page 936
// (ASCII, 0x80 the euro sign, or a lead byte 0x81..0xFE followed by a trail byte 0x40..0x7E
// or 0x80..0xFE), which the same walk tells at no extra cost. Inline: it runs for every
// line of a GBK list.
inline bool FoldGbkInto(std::string_view s, std::string& out) {
  out.resize(s.size());
  bool clean = true;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < s.size()) {
      const auto t = static_cast<unsigned char>(s[i + 1]);
      clean = clean && t >= 0x40 && t != 0x7F && t != 0xFF;
      out[i] = s[i];
      out[i + 1] = s[i + 1];
      ++i;
    } else {
      clean = clean && c <= 0x80;
      out[i] = FoldAscii(s[i]);
    }
  }
  return clean;
}

}  // namespace tovrani
