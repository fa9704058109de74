// Folding the case of ASCII letters: only ASCII letters fold, and in GBK only outside the
// second byte of a two-byte character.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/AsciiFold.h"

namespace tovrani {
namespace {

TEST(SameIgnoringCase, FoldsOnlyAsciiLettersByCharacter) {
  struct Case {
    std::string A, B;
    TextEncoding Encoding;
    bool Same;
  } cases[] = {
      {"Tom", "tOM", TextEncoding::Gbk, true},
      {"Tom", "Tom ", TextEncoding::Gbk, false},
      {"\x81\x41", "\x81\x61", TextEncoding::Gbk, false},
      {"\x81\x41", "\x81\x61", TextEncoding::Utf8, true},
      {"a\xE9", "A\xE9", TextEncoding::Gbk, true},
      {"\xC9", "\xE9", TextEncoding::Gbk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.A + " / " + c.B);
    EXPECT_EQ(SameIgnoringCase(c.A, c.B, c.Encoding), c.Same);
  }
}

// The eight-byte fold is the one-byte fold of every byte, whatever its neighbours.
TEST(FoldWord, FoldsEachByteAsFoldAsciiDoes) {
  for (int value = 0; value < 256; ++value) {
    for (int position = 0; position < 8; ++position) {
      SCOPED_TRACE(std::to_string(value) + " at " + std::to_string(position));
      char bytes[8] = {'a', 'Z', '\x80', '@', '[', '\xFF', 'm', '`'};
      bytes[position] = static_cast<char>(value);
      std::uint64_t word;
      std::memcpy(&word, bytes, 8);
      const std::uint64_t folded = FoldWord(word);
      char foldedBytes[8];
      std::memcpy(foldedBytes, &folded, 8);
      for (int i = 0; i < 8; ++i) EXPECT_EQ(foldedBytes[i], FoldAscii(bytes[i])) << "byte " << i;
    }
  }
}

TEST(FoldGbkInto, FoldsLettersKeepsSecondBytesAndTellsBytesOutsideTheCodePage) {
  struct Case {
    std::string Gbk, Folded;
    bool Clean;
  } cases[] = {
      {"Tom", "tom", true},      {"\x81\x41Z", "\x81\x41z", true},  // 丄Z: the A is a second byte
      {"\x80", "\x80", true},                                       // the euro sign
      {"A\xFF", "a\xFF", false}, {"\x81\x7F", "\x81\x7F", false},   // no trail byte is 0x7F
      {"Z\xB2", "z\xB2", false},  // a lead byte without its trail byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Gbk);
    std::string folded = "left over";
    EXPECT_EQ(FoldGbkInto(c.Gbk, folded), c.Clean);
    EXPECT_EQ(folded, c.Folded);
  }
}

}  // namespace
}  // namespace tovrani
