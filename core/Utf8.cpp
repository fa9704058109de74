// The UTF-8 checks and conversions of a list file. A list can hold a whole company, so the
// check of a whole list goes sixteen bytes at a time where it can (see IsValidUtf8).
#include "core/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/ByteWords.h"

namespace tovrani {
namespace {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), checked by a
// state machine whose states are bit offsets: each byte's row holds, for every state, the
// next state at that state's offset, so one shift per byte moves it on. It counts the
// characters of a list that is not well-formed, and checks lists where SSE2 is missing.
namespace utf8 {
enum State : uint64_t {
  kError = 0,
  kAccept = 6,
  kNeed1 = 12,    // one continuation byte to come
  kNeed2 = 18,    // two
  kNeed3 = 24,    // three
  kAfterE0 = 30,  // then A0..BF, or the form is overlong
  kAfterED = 36,  // then 80..9F, or it is a surrogate
  kAfterF0 = 42,  // then 90..BF, or the form is overlong
  kAfterF4 = 48,  // then 80..8F, or it is above U+10FFFF
};

constexpr uint64_t Next(uint64_t state, unsigned b) {
  const bool cont = b >= 0x80 && b <= 0xBF;
  switch (state) {
    case kAccept:
      if (b < 0x80) return kAccept;
      if (b >= 0xC2 && b <= 0xDF) return kNeed1;
      if (b == 0xE0) return kAfterE0;
      if (b == 0xED) return kAfterED;
      if (b >= 0xE1 && b <= 0xEF) return kNeed2;
      if (b == 0xF0) return kAfterF0;
      if (b >= 0xF1 && b <= 0xF3) return kNeed3;
      if (b == 0xF4) return kAfterF4;
      return kError;
    case kNeed1:
      return cont ? kAccept : kError;
    case kNeed2:
      return cont ? kNeed1 : kError;
    case kNeed3:
      return cont ? kNeed2 : kError;
    case kAfterE0:
      return b >= 0xA0 && b <= 0xBF ? kNeed1 : kError;
    case kAfterED:
      return b >= 0x80 && b <= 0x9F ? kNeed1 : kError;
    case kAfterF0:
      return b >= 0x90 && b <= 0xBF ? kNeed2 : kError;
    case kAfterF4:
      return b >= 0x80 && b <= 0x8F ? kNeed2 : kError;
    default:
      return kError;
  }
}

constexpr std::array<uint64_t, 256> MakeRows() {
  std::array<uint64_t, 256> rows{};
  for (unsigned b = 0; b < 256; ++b)
    for (uint64_t state = kAccept; state <= kAfterF4; state += 6)
      rows[b] |= Next(state, b) << state;
  return rows;
}
constexpr std::array<uint64_t, 256> kRows = MakeRows();
}  // namespace utf8

#ifdef TOVRANI_HAVE_SSE2
__m128i Bytes(unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); }

// The bytes of `v` that break UTF-8, given the sixteen bytes before it. A byte must be a
// continuation byte exactly when one of the three before it starts a character that long;
// C0, C1 and F5..FF never occur; after E0, ED, F0 and F4 the next byte's range is narrower
// (no overlong forms, no surrogates, nothing above U+10FFFF). Signed compares single out
// continuation bytes, which are the most negative ones.
__m128i Utf8Errors(__m128i before, __m128i v) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i back1 = _mm_or_si128(_mm_slli_si128(v, 1), _mm_srli_si128(before, 15));
  const __m128i back2 = _mm_or_si128(_mm_slli_si128(v, 2), _mm_srli_si128(before, 14));
  const __m128i back3 = _mm_or_si128(_mm_slli_si128(v, 3), _mm_srli_si128(before, 13));
  const __m128i starts = _mm_or_si128(
      _mm_or_si128(_mm_subs_epu8(back1, Bytes(0xBF)), _mm_subs_epu8(back2, Bytes(0xDF))),
      _mm_subs_epu8(back3, Bytes(0xEF)));
  const __m128i unclaimed = _mm_cmpeq_epi8(starts, zero);
  const __m128i continuation = _mm_cmplt_epi8(v, Bytes(0xC0));
  __m128i errors = _mm_cmpeq_epi8(unclaimed, continuation);
  errors = _mm_or_si128(errors, _mm_cmpeq_epi8(_mm_and_si128(v, Bytes(0xFE)), Bytes(0xC0)));
  errors = _mm_or_si128(errors, _mm_cmpeq_epi8(_mm_max_epu8(v, Bytes(0xF5)), v));
  const auto after = [&](unsigned char lead, __m128i outOfRange) {
    errors = _mm_or_si128(errors, _mm_and_si128(_mm_cmpeq_epi8(back1, Bytes(lead)), outOfRange));
  };
  after(0xE0, _mm_cmplt_epi8(v, Bytes(0xA0)));
  after(0xED, _mm_cmpgt_epi8(v, Bytes(0x9F)));
  after(0xF0, _mm_cmplt_epi8(v, Bytes(0x90)));
  after(0xF4, _mm_cmpgt_epi8(v, Bytes(0x8F)));
  return errors;
}

// Sixteen bytes at a time; the table-driven machine was a byte at a time and took a tenth
// of a large build. Lists are mostly CJK, so the ASCII shortcut rarely applies.
bool IsValidUtf8Sse2(std::string_view s, bool& hasHighByte) {
  const size_t n = s.size();
  const __m128i zero = _mm_setzero_si128();
  __m128i before = zero, errors = zero, high = zero;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    if (_mm_movemask_epi8(_mm_or_si128(before, v)) != 0) {
      errors = _mm_or_si128(errors, Utf8Errors(before, v));
      if (_mm_movemask_epi8(errors) != 0) return false;
      high = _mm_or_si128(high, v);
    }
    before = v;
  }
  // The tail, padded with zeros, and then a block of zeros that no character may be
  // waiting to continue into.
  alignas(16) char tail[16] = {};
  if (n > i) std::memcpy(tail, s.data() + i, n - i);
  const __m128i last = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
  errors = _mm_or_si128(errors, Utf8Errors(before, last));
  errors = _mm_or_si128(errors, Utf8Errors(last, zero));
  if (_mm_movemask_epi8(errors) != 0) return false;
  hasHighByte = hasHighByte || _mm_movemask_epi8(_mm_or_si128(high, last)) != 0;
  return true;
}
#endif

}  // namespace

bool IsValidUtf8ByteByByte(std::string_view s, bool& hasHighByte) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  uint64_t state = utf8::kAccept;
  unsigned seen = 0;
  size_t i = 0;
  while (i < n) {
    // Runs of ASCII between characters skip the machine eight bytes at a time.
    if ((state & 63) == utf8::kAccept) {
      while (i + 8 <= n && (Load64(s.data() + i) & 0x8080808080808080ull) == 0) i += 8;
    }
    const size_t chunkEnd = std::min(n, i + 64);
    for (; i < chunkEnd; ++i) {
      seen |= p[i];
      state = utf8::kRows[p[i]] >> (state & 63);
    }
    if ((state & 63) == utf8::kError) return false;
  }
  hasHighByte = hasHighByte || (seen & 0x80) != 0;
  return (state & 63) == utf8::kAccept;
}

bool IsValidUtf8(std::string_view s, bool& hasHighByte) {
#ifdef TOVRANI_HAVE_SSE2
  return IsValidUtf8Sse2(s, hasHighByte);
#else
  return IsValidUtf8ByteByByte(s, hasHighByte);
#endif
}

bool IsValidUtf8(std::string_view s) {
  bool ignored = false;
  return IsValidUtf8(s, ignored);
}

Utf8Census CountUtf8(std::string_view s, size_t mostPieces) {
  Utf8Census census;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && census.Valid + census.Invalid < mostPieces) {
    while (i + 8 <= n && (Load64(s.data() + i) & 0x8080808080808080ull) == 0) i += 8;
    if (i >= n) break;
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    // Run the strict machine from this byte until it accepts or fails.
    uint64_t state = utf8::kRows[p[i]] >> utf8::kAccept & 63;
    size_t j = i + 1;
    while (state != utf8::kError && state != utf8::kAccept && j < n) {
      state = utf8::kRows[p[j]] >> state & 63;
      if (state != utf8::kError) ++j;
    }
    if (state == utf8::kAccept) {
      ++census.Valid;
    } else {
      ++census.Invalid;
      j = std::max(j, i + 1);
    }
    i = j;
  }
  return census;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::vector<size_t>& badLines) {
  std::string out;
  out.reserve(bytes.size() / 2 * 3 / 2 + 4);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t i) -> char16_t {
    return bigEndian ? static_cast<char16_t>(p[2 * i] << 8 | p[2 * i + 1])
                     : static_cast<char16_t>(p[2 * i + 1] << 8 | p[2 * i]);
  };
  size_t line = 1;
  auto replace = [&] {
    AppendUtf8(out, U'\uFFFD');
    if (badLines.empty() || badLines.back() != line) badLines.push_back(line);
  };
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    if (u == u'\r') {
      out += '\r';
      if (i + 1 < units && unit(i + 1) == u'\n') {
        out += '\n';
        ++i;
      }
      ++line;
    } else if (u == u'\n') {
      out += '\n';
      ++line;
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
               unit(i + 1) <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      replace();
    } else {
      AppendUtf8(out, u);
    }
  }
  if (bytes.size() % 2 != 0) replace();
  return out;
}

}  // namespace tovrani
