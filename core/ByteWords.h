// Reading bytes a word at a time, for the loops that walk a whole list file: eight bytes as
// one 64-bit word anywhere, and sixteen at once where the target has SSE2 (every x86-64).
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TOVRANI_HAVE_SSE2 1
#endif

namespace tovrani {

// The eight bytes at p, in memory order, with no alignment asked for.
inline std::uint64_t Load64(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

}  // namespace tovrani
