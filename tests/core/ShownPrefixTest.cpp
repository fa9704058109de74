// Cutting an entry's bytes for the stage: never inside a character of the list's encoding.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/ShownPrefix.h"

namespace tovrani {
namespace {

TEST(ShownPrefix, CutsBetweenCharactersOfTheEncoding) {
  const struct Case {
    const char* Name;
    TextEncoding Encoding;
    std::string Bytes;
    std::size_t MostBytes;
    std::string Expected;
  } cases[] = {
      {"ASCII", TextEncoding::Utf8, "abcdefgh", 4, "abcd"},
      {"ASCII in a GBK list", TextEncoding::Gbk, "abcdefgh", 3, "abc"},
      {"short text unchanged", TextEncoding::Utf8, "张三", 10, "张三"},
      {"text of exactly the limit unchanged", TextEncoding::Utf8, "张三", 6, "张三"},
      {"short GBK text unchanged", TextEncoding::Gbk, "\xD5\xC5\xC8\xFD", 4, "\xD5\xC5\xC8\xFD"},
      {"empty", TextEncoding::Utf8, "", 0, ""},
      // UTF-8: a character that would be split is left out whole.
      {"UTF-8 three bytes, cut after the first", TextEncoding::Utf8, "a张三", 2, "a"},
      {"UTF-8 three bytes, cut after the second", TextEncoding::Utf8, "a张三", 3, "a"},
      {"UTF-8 three bytes, cut after the last", TextEncoding::Utf8, "a张三", 4, "a张"},
      {"UTF-8 two bytes", TextEncoding::Utf8, "\xC3\xA9\xC3\xA9", 3, "\xC3\xA9"},
      {"UTF-8 two bytes, nothing fits", TextEncoding::Utf8, "\xC3\xA9\xC3\xA9", 1, ""},
      {"UTF-8 four bytes, one short", TextEncoding::Utf8, "\xF0\x9F\x98\x80x", 3, ""},
      {"UTF-8 four bytes, whole", TextEncoding::Utf8, "\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80"},
      // Invalid bytes decode as replacement characters wherever they are cut.
      {"UTF-8 stray continuation bytes", TextEncoding::Utf8, std::string(8, '\x80'), 5,
       std::string(5, '\x80')},
      // GBK: a byte 0x81..0xFE starts a two-byte character, whose second byte may look
      // like a first one (0xC5 here), so only a walk from the start tells them apart.
      {"GBK two bytes, cut inside", TextEncoding::Gbk, "\xD5\xC5\xC8\xFD", 3, "\xD5\xC5"},
      {"GBK two bytes, nothing fits", TextEncoding::Gbk, "\xD5\xC5\xC8\xFD", 1, ""},
      {"GBK second bytes that look like first ones", TextEncoding::Gbk, "\xD5\xC5\xD5\xC5\xD5\xC5",
       5, "\xD5\xC5\xD5\xC5"},
      {"GBK mixed, cut inside", TextEncoding::Gbk, "x\xD5\xC5y", 2, "x"},
      {"GBK mixed, cut after", TextEncoding::Gbk, "x\xD5\xC5y", 3, "x\xD5\xC5"},
      {"GBK second byte in the ASCII range", TextEncoding::Gbk, "\x81\x40\x81\x40", 3, "\x81\x40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string_view shown = ShownPrefix(c.Bytes, c.Encoding, c.MostBytes);
    EXPECT_EQ(shown, c.Expected);
    EXPECT_EQ(shown.data(), c.Bytes.data());  // a view of the entry's own bytes
  }
}

TEST(ShownPrefix, AHugeLineIsCutToTheLimit) {
  // One name of 20 MB of three-byte characters: the cut is within three bytes of the limit.
  std::string name;
  for (int i = 0; i < 20 * 1024 * 1024 / 3; ++i) name += "张";
  const std::string_view shown = ShownPrefix(name, TextEncoding::Utf8, 4096);
  EXPECT_EQ(shown.size(), 4095u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "张");
}

}  // namespace
}  // namespace tovrani
