// The blanks that every reader of the program trims around a name, a remark, a setting or a
// field of the prize plan: spaces, TABs and every other control byte, the same set for all,
// so that text that reads back from one file reads back alike from another.
#pragma once

#include <cstddef>
#include <string_view>

namespace tovrani {

// Spaces, TABs and every other control byte.
inline bool IsBlank(unsigned char c) { return c <= 0x20; }

inline std::string_view TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsBlank(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace tovrani
