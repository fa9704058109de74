// The UTF-8 checks: the one a list's build uses (sixteen bytes at a time where the target
// has SSE2) and the byte-by-byte one of targets without SSE2, which every build compiles so
// that these tests hold the two to the same answers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/Utf8.h"

namespace tovrani {
namespace {

struct Checked {
  bool Valid;
  bool HighByte;
};

Checked Fast(const std::string& bytes) {
  bool high = false;
  const bool valid = IsValidUtf8(bytes, high);
  return {valid, high};
}

Checked ByteByByte(const std::string& bytes) {
  bool high = false;
  const bool valid = IsValidUtf8ByteByByte(bytes, high);
  return {valid, high};
}

bool AnyHighByte(const std::string& bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// Both checks give the expected answer; a well-formed text says whether it left ASCII.
void ExpectBothChecks(const std::string& bytes, bool valid) {
  const Checked fast = Fast(bytes), slow = ByteByByte(bytes);
  EXPECT_EQ(fast.Valid, valid);
  EXPECT_EQ(slow.Valid, valid);
  if (valid) {
    EXPECT_EQ(fast.HighByte, AnyHighByte(bytes));
    EXPECT_EQ(slow.HighByte, AnyHighByte(bytes));
  }
}

// Every boundary of the encoding, at every offset within and across the blocks of sixteen
// bytes the fast check reads, with nothing, ASCII or more characters after it.
TEST(IsValidUtf8, BothChecksAgreeOnEveryBoundaryAtEveryOffset) {
  const struct {
    const char* Title;
    std::string Bytes;
    bool Valid;
  } pieces[] = {
      {"ASCII", "a", true},
      {"U+0080", "\xC2\x80", true},
      {"U+07FF", "\xDF\xBF", true},
      {"U+0800", "\xE0\xA0\x80", true},
      {"U+D7FF", "\xED\x9F\xBF", true},
      {"U+E000", "\xEE\x80\x80", true},
      {"U+FFFF", "\xEF\xBF\xBF", true},
      {"U+10000", "\xF0\x90\x80\x80", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"a stray continuation byte", "\x80", false},
      {"a lead byte without its continuation", "\xE4\xB8", false},
      {"a two-byte lead before ASCII",
       "\xC3"
       "a",
       false},
      {"C0 and C1 never occur", "\xC1\xBF", false},
      {"an overlong three-byte form", "\xE0\x9F\xBF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 and above never occur", "\xF5\x80\x80\x80", false},
      {"FF never occurs", "\xFF", false},
      {"a continuation byte too many", "\xC2\x80\x80", false},
  };
  const std::string afters[] = {"", "x", "张三", std::string(20, 'y')};
  for (const auto& piece : pieces) {
    for (size_t offset = 0; offset < 40; ++offset) {
      for (const std::string& before :
           {std::string(offset, 'x'), std::string("张") + std::string(offset, 'x')}) {
        for (const std::string& after : afters) {
          SCOPED_TRACE(std::string(piece.Title) + " at " + std::to_string(before.size()) +
                       " before \"" + after + "\"");
          ExpectBothChecks(before + piece.Bytes + after, piece.Valid);
        }
      }
    }
  }
}

// Texts strung together from well-formed characters, pieces of them and bytes of every
// kind, of every length up to a few blocks: the two checks answer alike on each.
TEST(IsValidUtf8, BothChecksAgreeOnManyMixedTexts) {
  const std::vector<std::string> parts = {
      "a",
      " ",
      "\t",
      "Z",
      "\xC2\x80",
      "\xDF\xBF",
      "张",
      "三",
      "\xEF\xBF\xBF",
      "\xED\x9F\xBF",
      "\xF0\x9F\x8E\x89",
      "\xF4\x8F\xBF\xBF",
      "\x80",
      "\xBF",
      "\xC0",
      "\xC1",
      "\xE0",
      "\xE0\x9F",
      "\xED\xA0",
      "\xF0\x8F",
      "\xF4\x90",
      "\xF5",
      "\xFF",
      "\xE4\xB8",
  };
  std::mt19937 random(20261215);
  const size_t wellFormedParts = 12;  // the first ones
  std::uniform_int_distribution<size_t> pickAny(0, parts.size() - 1);
  std::uniform_int_distribution<size_t> pickWellFormed(0, wellFormedParts - 1);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> wellFormedOnly(0, 3);
  size_t valid = 0, invalid = 0;
  for (int i = 0; i < 20000; ++i) {
    // A quarter of the texts draw only from the well-formed parts, so both answers occur.
    const bool clean = wellFormedOnly(random) == 0;
    std::string text;
    for (int k = length(random); k > 0; --k)
      text += parts[clean ? pickWellFormed(random) : pickAny(random)];
    SCOPED_TRACE(::testing::PrintToString(text));
    const Checked fast = Fast(text), slow = ByteByByte(text);
    ASSERT_EQ(fast.Valid, slow.Valid);
    if (clean) {
      EXPECT_TRUE(fast.Valid);
    }
    if (fast.Valid) {
      EXPECT_EQ(fast.HighByte, AnyHighByte(text));
      EXPECT_EQ(slow.HighByte, AnyHighByte(text));
    }
    ++(fast.Valid ? valid : invalid);
  }
  EXPECT_GT(valid, 4000u);
  EXPECT_GT(invalid, 4000u);
}

TEST(IsValidUtf8, AHighByteAlreadySeenStaysSeen) {
  for (const std::string& text : {std::string("Tom"), std::string(40, 'x')}) {
    bool fast = true, slow = true;
    EXPECT_TRUE(IsValidUtf8(text, fast));
    EXPECT_TRUE(IsValidUtf8ByteByByte(text, slow));
    EXPECT_TRUE(fast);
    EXPECT_TRUE(slow);
  }
}

TEST(CountUtf8, CountsCharactersAndMalformedPiecesUpToTheLimit) {
  struct Case {
    const char* Title;
    std::string Bytes;
    size_t MostPieces;
    size_t Valid, Invalid;
  } cases[] = {
      {"ASCII counts as neither", "Tom Sales", 100, 0, 0},
      {"multi-byte characters", "张三 \xC2\x80 \xF0\x9F\x8E\x89", 100, 4, 0},
      {"a stray byte is one piece", "Jos\xE9", 100, 0, 1},
      {"a cut-off character is one piece",
       "\xE5\xBC"
       "a张",
       100, 1, 1},
      {"counting stops at the limit", "张张张\xE9\xE9张", 4, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    const Utf8Census census = CountUtf8(c.Bytes, c.MostPieces);
    EXPECT_EQ(census.Valid, c.Valid);
    EXPECT_EQ(census.Invalid, c.Invalid);
  }
}

}  // namespace
}  // namespace tovrani
