// Comparing and folding the texts of entrants, eight bytes at a time where the encoding
// lets every byte fold alike.
#include "core/AsciiFold.h"

#include <cstddef>

#include "core/ByteWords.h"

namespace tovrani {

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    if (FoldWord(Load64(a.data() + i)) != FoldWord(Load64(b.data() + i))) return false;
  for (; i < n; ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool SameIgnoringCase(std::string_view a, std::string_view b, TextEncoding encoding) {
  if (encoding == TextEncoding::Utf8) return SameIgnoringAsciiCase(a, b);
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(a[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < n) {
      // Both strings are at the same character boundary as long as they agree so far.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace tovrani
