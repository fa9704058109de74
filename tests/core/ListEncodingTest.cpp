// Deciding a list's encoding, and turning away files that are no list at all.
#include <gtest/gtest.h>

#include <string>

#include "core/ListEncoding.h"

namespace tovrani {
namespace {

// GBK bytes of the names the cases use, spelled out so the source file stays UTF-8.
const std::string kZhangSan = "\xD5\xC5\xC8\xFD";            // 张三
const std::string kShiChangBu = "\xCA\xD0\xB3\xA1\xB2\xBF";  // 市场部
const std::string kLiSi = "\xC0\xEE\xCB\xC4";                // 李四
const std::string kJiShuBu = "\xBC\xBC\xCA\xF5\xB2\xBF";     // 技术部

// Four good characters against one stray byte are enough for UTF-8, three are not. Two strays
// against four fall back to GBK, and against eight they pass again, so it is the ratio that
// counts, not the number of strays.
TEST(DetectEncoding, MalformedUtf8MustBeOutnumberedFourToOne) {
  const std::string zhang = "张";  // one well-formed three-byte character
  struct Case {
    std::string Bytes;
    TextEncoding Encoding;
  } cases[] = {
      {zhang + zhang + zhang + zhang + "\xE9", TextEncoding::Utf8},
      {zhang + zhang + zhang + "\xE9", TextEncoding::Gbk},
      {zhang + zhang + zhang + zhang + "\xE9\xE9", TextEncoding::Gbk},
      {zhang + zhang + zhang + zhang + zhang + zhang + zhang + zhang + "\xE9 \xE9",
       TextEncoding::Utf8},
      {"Jos\xE9", TextEncoding::Gbk},
      {kZhangSan + " " + kShiChangBu + "\n" + kLiSi + " " + kJiShuBu, TextEncoding::Gbk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(DetectEncoding(c.Bytes), c.Encoding);
  }
}

TEST(DetectEncoding, IsDecidedOnTheFirstPiecesOfALongList) {
  std::string zhangs;
  for (size_t i = 0; i < kUtf8CensusPieces; ++i) zhangs += "张";
  std::string strays;
  // The space keeps each stray a piece of its own, so that no E9 can run into the bytes after it.
  for (size_t i = 0; i < kUtf8CensusPieces; ++i) strays += "\xE9 ";
  // Both texts hold equal numbers of good and stray pieces, which would fail the four to one rule
  // if all were counted. Only the half that comes first decides.
  EXPECT_EQ(DetectEncoding(zhangs + strays), TextEncoding::Utf8);
  EXPECT_EQ(DetectEncoding(strays + zhangs), TextEncoding::Gbk);
}

TEST(LooksLikeBinaryFile, KnowsCommonFormatsAndNotNames) {
  // A program is known by more than its first two letters: the four bytes at offset 60 give the
  // position of the PE signature, here 64. The "MZ Wang" text below is long enough to have those
  // bytes, but they are spaces and point nowhere in it.
  std::string program(128, '\0');
  program.replace(0, 2, "MZ");
  program[60] = 64;
  // The length is given because a plain literal would end at its first zero byte.
  program.replace(64, 4, std::string("PE\0\0", 4));
  struct Case {
    std::string Bytes;
    bool Binary;
  } cases[] = {
      {std::string("PK\x03\x04\x14\0\x06\0", 8), true},  // .xlsx, .docx
      {std::string("PK\x05\x06\0\0", 6), true},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", true},  // .xls, .doc
      {"%PDF-1.7\n", true},
      {"\x89PNG\r\n\x1A\n\0\0", true},
      {"\xFF\xD8\xFF\xE0", true},
      {"GIF89a\x01", true},
      {std::string("BM\x36\0\0\0\0\0\0\0", 10), true},
      {"\x7F"
       "ELF\x02\x01",
       true},
      {program, true},
      {"BMW 销售部\n", false},
      {"MZ Wang 市场部\n" + std::string(100, ' '), false},
      {"PKU 北京大学\n", false},
      {"GIF 设计部\n", false},
      {"\xFF\xFEJ\0", false},  // UTF-16 text
      {"", false},
  };
  for (const Case& c : cases) {
    // Twelve bytes are enough to tell the cases apart, and an empty text is allowed here as substr
    // starts at 0.
    SCOPED_TRACE(c.Bytes.substr(0, 12));
    EXPECT_EQ(LooksLikeBinaryFile(c.Bytes), c.Binary);
  }
}

}  // namespace
}  // namespace tovrani
