// Counting and classifying the lines of a list file.
#include "core/ListLines.h"

#include <algorithm>

namespace tovrani {
namespace {

// How many bytes of an eight-byte word equal `c` (exactly, without carries between bytes).
int CountByte(uint64_t w, char c) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t x = w ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
  const uint64_t matches = ~(((x & kLow7) + kLow7) | x | kLow7);  // 0x80 where equal
  return static_cast<int>(((matches >> 7) * 0x0101010101010101ull) >> 56);
}

}  // namespace

size_t EstimateLines(std::string_view bytes) {
  size_t lf = 0, cr = 0, i = 0;
#ifdef TOVRANI_HAVE_SSE2
  const __m128i zero = _mm_setzero_si128();
  auto sum = [&](__m128i counts) {
    const __m128i halves = _mm_sad_epu8(counts, zero);
    return static_cast<size_t>(_mm_cvtsi128_si32(halves)) +
           static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
  };
  while (i + 16 <= bytes.size()) {
    // Byte counters, added up before any of them can pass 255.
    __m128i lfs = zero, crs = zero;
    for (int k = 0; k < 255 && i + 16 <= bytes.size(); ++k, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
      lfs = _mm_sub_epi8(lfs, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
      crs = _mm_sub_epi8(crs, _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    }
    lf += sum(lfs);
    cr += sum(crs);
  }
#endif
  for (; i + 8 <= bytes.size(); i += 8) {
    const uint64_t w = Load64(bytes.data() + i);
    lf += CountByte(w, '\n');
    cr += CountByte(w, '\r');
  }
  for (; i < bytes.size(); ++i) {
    lf += bytes[i] == '\n';
    cr += bytes[i] == '\r';
  }
  // CR LF files count once; files that mix lone CRs and LFs may need the table to grow.
  return std::max(lf, cr) + 1;
}

bool EveryLineHoldsATab(std::string_view bytes) {
  bool any = false, every = true;
  ForEachLine(bytes, [&](std::string_view line, size_t, bool tab) {
    if (TrimBlanks(line).empty()) return true;
    any = true;
    every = tab;
    return every;
  });
  return any && every;
}

}  // namespace tovrani
