// Cutting an entry's bytes at a character boundary of its encoding.
#include "core/ShownPrefix.h"

namespace tovrani {
namespace {

bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool IsGbkLead(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  return b >= 0x81 && b <= 0xFE;
}

}  // namespace

std::string_view ShownPrefix(std::string_view bytes, TextEncoding encoding, std::size_t mostBytes) {
  if (bytes.size() <= mostBytes) return bytes;
  std::size_t cut = mostBytes;
  if (encoding == TextEncoding::Utf8) {
    // A character is at most four bytes, so its lead byte is at most three back; further
    // continuation bytes are invalid anyway and are cut where they stand.
    for (std::size_t back = 0; back <= 3 && back <= cut; ++back) {
      if (!IsUtf8Continuation(bytes[cut - back])) {
        cut -= back;
        break;
      }
    }
  } else {
    // A GBK trail byte can look like a lead byte, so the characters are walked from the
    // start: a byte 0x81..0xFE starts a two-byte character.
    std::size_t at = 0;
    while (true) {
      const std::size_t length = IsGbkLead(bytes[at]) ? 2 : 1;
      if (at + length > mostBytes) break;
      at += length;
    }
    cut = at;
  }
  return bytes.substr(0, cut);
}

}  // namespace tovrani
