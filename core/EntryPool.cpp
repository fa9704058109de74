// Building the pool from a list file's bytes, in one pass over the lines.
//
// A list can hold a whole company, so the pass is kept linear: repeated entrants are
// found through a hash of the case-folded name and remark in an open-addressing table of
// entry indices, and each batch of records is hashed and its table slots prefetched before
// the batch is checked, so the table's cache misses overlap instead of queueing.
#include "core/EntryPool.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TOVRANI_HAVE_SSE2 1
#endif

namespace tovrani {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(unsigned char c) { return c <= 0x20; }

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsBlank(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

uint64_t Load64(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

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

// Sixteen bytes at a time; the table-driven machine below was a byte at a time and took a
// tenth of a large build. Lists are mostly CJK, so the ASCII shortcut rarely applies.
bool IsValidUtf8(std::string_view s, bool& hasHighByte) {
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
#else
bool IsValidUtf8(std::string_view s, bool& hasHighByte) {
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
#endif

// How many well-formed multi-byte UTF-8 characters the bytes hold, and how many malformed
// pieces (each maximal piece that cannot start or continue a character counts once, as a
// decoder replaces it by one replacement character).
struct Utf8Census {
  size_t Valid = 0;
  size_t Invalid = 0;
};

Utf8Census CountUtf8(std::string_view s) {
  Utf8Census census;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && census.Valid + census.Invalid < kUtf8CensusPieces) {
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

bool IsValidUtf8(std::string_view s) {
  bool ignored = false;
  return IsValidUtf8(s, ignored);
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

// UTF-16 (after its byte-order mark) to UTF-8. Core has no text codec library of its own
// and this one is a few lines. An unpaired surrogate, or an odd last byte, becomes U+FFFD;
// the 1-based numbers of the lines where that happened go to `badLines`, counted the way
// the list's lines are (CR LF, LF or a lone CR ends a line).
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

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

// Folds the ASCII capitals of eight bytes at once; bytes of 0x80 and above stay.
uint64_t FoldWord(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t low7 = w & ~kHigh;
  const uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;
  const uint64_t aboveZ = low7 + (0x7F - 'Z') * kOnes;
  const uint64_t upper = (atLeastA & ~aboveZ) & ~w & kHigh;
  return w | (upper >> 2);
}

// GBK: a byte from 0x81 to 0xFE starts a two-byte character whose second byte is kept.
// Returns whether every byte was part of a character of code page 936 (ASCII, 0x80 the euro
// sign, or a lead byte 0x81..0xFE followed by a trail byte 0x40..0x7E or 0x80..0xFE), which
// the same walk tells at no extra cost.
bool FoldGbkInto(std::string_view s, std::string& out) {
  out.resize(s.size());
  bool clean = true;
  for (size_t i = 0; i < s.size(); ++i) {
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

uint64_t Mix(uint64_t h, uint64_t w) {
  h ^= w;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// The 1 to 7 bytes at p, zero-extended, without a call to memcpy.
uint64_t LoadTail(const char* p, size_t n) {
  if (n >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);  // overlaps `low` by 8 - n bytes, with the same bytes
    return low | (static_cast<uint64_t>(high) << ((n - 4) * 8));
  }
  uint64_t w = static_cast<unsigned char>(p[0]);
  if (n > 1) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[1])) << 8;
  if (n > 2) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[2])) << 16;
  return w;
}

// The first min(n, 8) bytes at p, zero-extended.
uint64_t LoadUpTo8(const char* p, size_t n) {
  if (n >= 8) return Load64(p);
  return n == 0 ? 0 : LoadTail(p, n);
}

// Masks of a word's low 0 to 8 bytes. Looked up, since computed ones made the compiler
// branch on the length.
constexpr std::array<uint64_t, 9> kLowBytes = {0,
                                               0xFF,
                                               0xFFFF,
                                               0xFFFFFF,
                                               0xFFFFFFFF,
                                               0xFFFFFFFFFFull,
                                               0xFFFFFFFFFFFFull,
                                               0xFFFFFFFFFFFFFFull,
                                               ~uint64_t{0}};

// `readableEnd` bounds the buffer that holds `s`: bytes up to it may be loaded, not used.
// The last one to sixteen bytes go in as two words; where sixteen bytes may be read, with
// two loads and masks, since names and remarks are short and of every length and branches
// on their lengths were mispredicted on most records.
template <bool kFold>
uint64_t HashBytes(uint64_t h, std::string_view s, const char* readableEnd) {
  const auto fold = [](uint64_t w) { return kFold ? FoldWord(w) : w; };
  const char* p = s.data();
  size_t n = s.size();
  h = Mix(h, n);
  for (; n > 16; n -= 8, p += 8) h = Mix(h, fold(Load64(p)));
  uint64_t first, second;
  if (std::endian::native == std::endian::little && n != 0 && readableEnd - p >= 16) {
    const size_t head = std::min<size_t>(n, 8);
    first = Load64(p) & kLowBytes[head];
    second = Load64(p + 8) & kLowBytes[n - head];
  } else {
    first = LoadUpTo8(p, n);
    second = n > 8 ? LoadUpTo8(p + 8, n - 8) : 0;
  }
  return Mix(Mix(h, fold(first)), fold(second));
}

// An entry's field, made right where the entry is stored: an aggregate built from two of
// these converts each in place. Built from strings instead, the entry would move them in,
// and a short string's move copies its buffer with a call whose length varies. For the
// same reason a short text is copied as fifteen bytes, where the buffer holds them, and
// then cut to its length.
struct TextOf {
  std::string_view Bytes;
  const char* ReadableEnd;  // of the buffer that holds Bytes
  operator std::string() const {
    return !Bytes.empty() && Bytes.size() <= 15 && ReadableEnd - Bytes.data() >= 15
               ? Short()
               : std::string(Bytes);
  }
  std::string Short() const {
    std::string text(Bytes.data(), 15);
    text.resize(Bytes.size());
    return text;
  }
};

// One record of the list, split but not yet copied out of the file's bytes.
struct Record {
  std::string_view Name;  // in the file's bytes
  std::string_view Remark;
  const char* RemarkEnd = nullptr;  // of the buffer that holds the remark
  uint64_t Hash = 0;
  size_t Line = 0;
  bool NotGbk = false;  // a GBK record holds bytes that are not text in code page 936
};

// Open addressing over entry indices; slot value 0 is empty, otherwise index + 1.
class EntryIndex {
 public:
  explicit EntryIndex(size_t expected) { Reset(std::bit_ceil(std::max<size_t>(16, expected * 2))); }

  void Prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
  bool Full() const { return count_ * 2 >= slots_.size(); }

  // Looks for an equal entry; when there is none, claims a slot for `newIndex`.
  template <typename Equal>
  bool FindOrInsert(uint64_t hash, uint32_t newIndex, Equal&& equal) {
    const uint32_t tag = static_cast<uint32_t>(hash >> 32) & ~indexMask_;
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      uint32_t& slot = slots_[i];
      if (slot == 0) {
        slot = tag | (newIndex + 1);
        ++count_;
        return false;
      }
      if ((slot & ~indexMask_) == tag && equal((slot & indexMask_) - 1)) return true;
    }
  }

  // Twice the room, with every entry placed again by its recomputed hash.
  template <typename HashOf>
  void Grow(size_t entries, HashOf&& hashOf) {
    Reset(slots_.size() * 2);
    for (size_t i = 0; i < entries; ++i)
      FindOrInsert(hashOf(i), static_cast<uint32_t>(i), [](uint32_t) { return false; });
  }

 private:
  // A slot is 0 when empty, else the entry's index + 1 in its low bits and, while the table
  // holds fewer than 2^24 entries, eight bits of the hash above them, so that most slots of
  // other entries are passed over without a look at the entry itself. Four bytes a slot
  // keep the table small enough to stay mostly in cache.
  void Reset(size_t capacity) {
    slots_.clear();
    slots_.shrink_to_fit();
    slots_.reserve(capacity);
    PreferLargePages(slots_.data(), capacity * sizeof(uint32_t));
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    count_ = 0;
    indexMask_ = capacity / 2 < (1u << 24) - 1 ? (1u << 24) - 1 : ~0u;
  }

  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
  uint32_t indexMask_ = 0;
};

// How many bytes of an eight-byte word equal `c` (exactly, without carries between bytes).
int CountByte(uint64_t w, char c) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t x = w ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
  const uint64_t matches = ~(((x & kLow7) + kLow7) | x | kLow7);  // 0x80 where equal
  return static_cast<int>(((matches >> 7) * 0x0101010101010101ull) >> 56);
}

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

// The first LF or CR at or after p, or end; sets `tab` when a TAB comes before it. Eight
// bytes at a time: a word is looked at closely only when it holds a byte below 0x0E.
const char* FindLineBreak(const char* p, const char* const end, bool& tab) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  while (end - p >= 8) {
    const uint64_t w = Load64(p);
    const uint64_t below = (w - 0x0E * kOnes) & ~w & (0x80 * kOnes);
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
// with its 1-based number among all the lines of the file and whether it holds a TAB.
template <typename OnLine>
void ForEachLine(std::string_view bytes, OnLine&& onLine) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  size_t number = 0;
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

// A sheet saved as tab-separated text: every line that holds more than blanks holds a TAB.
bool EveryLineHoldsATab(std::string_view bytes) {
  bool any = false, every = true;
  ForEachLine(bytes, [&](std::string_view line, size_t, bool tab) {
    if (Trim(line).empty()) return true;
    any = true;
    every = tab;
    return every;
  });
  return any && every;
}

// Where the name ends: the first space or TAB in s, or s.size(). Eight bytes at a time
// while `readableEnd` allows; a word is looked at closely only when it holds a blank.
size_t FindSeparator(std::string_view s, const char* readableEnd) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p < end && readableEnd - p >= 8) {
    const uint64_t w = Load64(p);
    const uint64_t blank = (w - 0x21 * kOnes) & ~w & (0x80 * kOnes);
    if (blank == 0) {
      p += 8;
      continue;
    }
    p += std::countr_zero(blank) / 8;  // the lowest flagged byte is a true one
    if (p >= end) return s.size();
    if (*p == ' ' || *p == '\t') return static_cast<size_t>(p - s.data());
    ++p;
  }
  while (p < end && *p != ' ' && *p != '\t') ++p;
  return static_cast<size_t>(std::min(p, end) - s.data());
}

// Trims and splits a line into name and remark: at the first space or TAB, or, in a
// tab-separated sheet, at the first TAB. False for a line of blanks only. TABs left in the
// remark are turned into spaces by the caller.
bool SplitRecord(std::string_view line, bool tabSeparated, const char* readableEnd,
                 Record& record) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty()) return false;
  const size_t p = tabSeparated ? std::min(trimmed.find('\t'), trimmed.size())
                                : FindSeparator(trimmed, readableEnd);
  record.Name = Trim(trimmed.substr(0, p));
  record.Remark = p < trimmed.size() ? Trim(trimmed.substr(p + 1)) : std::string_view();
  return true;
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b, TextEncoding encoding) {
  if (a.size() != b.size()) return false;
  const size_t n = a.size();
  if (encoding == TextEncoding::Utf8) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
      if (FoldWord(Load64(a.data() + i)) != FoldWord(Load64(b.data() + i))) return false;
    for (; i < n; ++i)
      if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
  }
  for (size_t i = 0; i < n; ++i) {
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

namespace {

struct Detection {
  TextEncoding Encoding;
  bool WellFormedUtf8;  // every byte after any byte-order mark is part of a UTF-8 character
};

Detection Detect(std::string_view bytes) {
  // A few stray bytes (a Latin-1 "José" pasted into a UTF-8 list) must not turn a whole
  // list into mojibake, while a GBK list read as UTF-8 is mostly malformed: in GBK text
  // only about one character in ten happens to form a well-formed UTF-8 sequence.
  const bool bom = bytes.starts_with(kUtf8Bom);
  if (bom) bytes.remove_prefix(kUtf8Bom.size());
  bool hasHighByte = false;
  if (IsValidUtf8(bytes, hasHighByte))
    return {bom || hasHighByte ? TextEncoding::Utf8 : TextEncoding::Gbk, true};
  const Utf8Census census = CountUtf8(bytes);
  const bool utf8 =
      bom ? census.Valid + 1 >= census.Invalid : census.Valid >= kUtf8Majority * census.Invalid;
  return {utf8 ? TextEncoding::Utf8 : TextEncoding::Gbk, false};
}

}  // namespace

TextEncoding DetectEncoding(std::string_view bytes) { return Detect(bytes).Encoding; }

bool LooksLikeBinaryFile(std::string_view b) {
  auto at = [&](size_t offset, std::string_view signature) {
    return b.size() >= offset + signature.size() && b.substr(offset, signature.size()) == signature;
  };
  using namespace std::string_view_literals;
  if (at(0, "PK\x03\x04"sv) || at(0, "PK\x05\x06"sv) || at(0, "PK\x07\x08"sv)) return true;
  if (at(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return true;  // OLE compound file
  if (at(0, "%PDF-"sv) || at(0, "\x89PNG\r\n\x1A\n"sv) || at(0, "\xFF\xD8\xFF"sv)) return true;
  if (at(0, "GIF87a"sv) || at(0, "GIF89a"sv) ||
      at(0,
         "\x7F"
         "ELF"sv))
    return true;
  // "BM" and "MZ" can begin a name, so the rest of the header must agree: a bitmap's four
  // reserved bytes are zero; a program's header points at its "PE" signature.
  if (at(0, "BM"sv) && at(6, "\0\0\0\0"sv)) return true;
  if (at(0, "MZ"sv) && b.size() >= 64) {
    const auto* u = reinterpret_cast<const unsigned char*>(b.data());
    const size_t pe = u[60] | u[61] << 8 | size_t{u[62]} << 16 | size_t{u[63]} << 24;
    if (at(pe, "PE\0\0"sv)) return true;
  }
  return false;
}

PoolBuild ParseList(std::string_view fileBytes) {
  PoolBuild build;
  EntryPool& pool = build.Pool;

  // Excel's "Unicode 文本" is UTF-16 with a byte-order mark; it is read as UTF-8 from here.
  std::string converted;
  std::vector<size_t> convertedBadLines;
  const bool utf16le = fileBytes.starts_with("\xFF\xFE");
  const bool utf16be = fileBytes.starts_with("\xFE\xFF");
  if (utf16le || utf16be) {
    converted = Utf16ToUtf8(fileBytes.substr(2), utf16be, convertedBadLines);
    fileBytes = converted;
    pool.Encoding = TextEncoding::Utf8;
  }
  // Whether each kept record has to be looked at for bytes that are not text: not when the
  // whole list is well-formed UTF-8, which is the common case.
  bool checkUtf8 = false;
  if (!utf16le && !utf16be) {
    const Detection detection = Detect(fileBytes);
    pool.Encoding = detection.Encoding;
    checkUtf8 = pool.Encoding == TextEncoding::Utf8 && !detection.WellFormedUtf8;
    if (pool.Encoding == TextEncoding::Utf8 && fileBytes.starts_with(kUtf8Bom))
      fileBytes.remove_prefix(kUtf8Bom.size());
  }
  const TextEncoding encoding = pool.Encoding;
  const bool tabSeparated = EveryLineHoldsATab(fileBytes);

  const size_t expected = EstimateLines(fileBytes);
  pool.Entries.reserve(expected);
  PreferLargePages(pool.Entries.data(), expected * sizeof(Entry));
  EntryIndex index(expected);
  std::string foldedName, foldedRemark;
  auto nextBadLine = convertedBadLines.begin();

  const char* const fileEnd = fileBytes.data() + fileBytes.size();
  // The name always lies in the file's bytes; the remark may lie in a batch's storage.
  bool foldedClean = true;  // of the last GBK record hashed
  auto hashOf = [&](std::string_view name, const char* nameEnd, std::string_view remark,
                    const char* remarkEnd) {
    if (encoding == TextEncoding::Utf8)
      return HashBytes<true>(HashBytes<true>(0, name, nameEnd), remark, remarkEnd);
    const bool nameClean = FoldGbkInto(name, foldedName);
    foldedClean = FoldGbkInto(remark, foldedRemark) && nameClean;
    const char* const foldedNameEnd = foldedName.data() + foldedName.size();
    const char* const foldedRemarkEnd = foldedRemark.data() + foldedRemark.size();
    return HashBytes<false>(HashBytes<false>(0, foldedName, foldedNameEnd), foldedRemark,
                            foldedRemarkEnd);
  };
  auto unreadable = [&](const Record& r) {
    while (nextBadLine != convertedBadLines.end() && *nextBadLine < r.Line) ++nextBadLine;
    if (nextBadLine != convertedBadLines.end() && *nextBadLine == r.Line) return true;
    if (checkUtf8) return !IsValidUtf8(r.Name) || !IsValidUtf8(r.Remark);
    if (encoding == TextEncoding::Gbk) return r.NotGbk;
    return false;
  };
  auto commit = [&](const Record& r) {
    if (index.Full()) {
      index.Grow(pool.Entries.size(), [&](size_t i) {
        const Entry& e = pool.Entries[i];
        return hashOf(e.Name, e.Name.data() + e.Name.size(), e.Remark,
                      e.Remark.data() + e.Remark.size());
      });
    }
    const auto newIndex = static_cast<uint32_t>(pool.Entries.size());
    const bool duplicate = index.FindOrInsert(r.Hash, newIndex, [&](uint32_t i) {
      const Entry& e = pool.Entries[i];
      return SameIgnoringCase(e.Name, r.Name, encoding) &&
             SameIgnoringCase(e.Remark, r.Remark, encoding);
    });
    if (!duplicate && unreadable(r)) build.UnreadableLines.push_back(r.Line);
    std::vector<Entry>& into = duplicate ? build.Duplicates : pool.Entries;
#if defined(__cpp_aggregate_paren_init)
    into.emplace_back(TextOf{r.Name, fileEnd}, TextOf{r.Remark, r.RemarkEnd});
#else  // compilers without parenthesised aggregates (clang before 16) move the entry in
    into.push_back(Entry{TextOf{r.Name, fileEnd}, TextOf{r.Remark, r.RemarkEnd}});
#endif
  };

  // Records are hashed a batch ahead of the table look-ups, so the look-ups find their
  // slots in cache. A remark with inner TABs gets its spaces in the batch's own storage.
  constexpr size_t kBatch = 16;
  std::array<Record, kBatch> batch;
  std::array<std::string, kBatch> remarkStorage;
  size_t filled = 0;
  auto flush = [&] {
    for (size_t i = 0; i < filled; ++i) commit(batch[i]);
    filled = 0;
  };
  ForEachLine(fileBytes, [&](std::string_view line, size_t number, bool tab) {
    Record& r = batch[filled];
    if (!SplitRecord(line, tabSeparated, fileEnd, r)) return true;
    r.Line = number;
    r.RemarkEnd = fileEnd;
    if (tab && r.Remark.find('\t') != std::string_view::npos) {
      std::string& storage = remarkStorage[filled];
      storage.assign(r.Remark);
      for (char& c : storage)
        if (c == '\t') c = ' ';
      r.Remark = storage;
      r.RemarkEnd = storage.data() + storage.size();
    }
    r.Hash = hashOf(r.Name, fileEnd, r.Remark, r.RemarkEnd);
    r.NotGbk = !foldedClean;
    index.Prefetch(r.Hash);
    if (++filled == kBatch) flush();
    return true;
  });
  flush();

  pool.Drawn.assign(pool.Entries.size(), false);
  return build;
}

PoolBuild BuildPool(const std::filesystem::path& listFile) {
  const std::string bytes = ReadWholeFile(listFile, kMostListBytes);
  if (LooksLikeBinaryFile(bytes)) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(listFile, ec);
    throw FileError(ec ? listFile : full, FileProblem::kNotText);
  }
  return ParseList(bytes);
}

}  // namespace tovrani
