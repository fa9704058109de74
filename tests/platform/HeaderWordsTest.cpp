// The header words' GBK spellings, which core keeps as bytes, read as their UTF-8 ones
// through the program's GBK decoder.
#include <gtest/gtest.h>

#include "core/ListHeader.h"
#include "platform/TextCodec.h"

namespace tovrani {
namespace {

TEST(HeaderWords, GbkSpellingsAreTheSameWords) {
  for (const HeaderWord& word : KnownHeaderWords()) {
    EXPECT_EQ(DecodeText(word.Gbk, TextEncoding::Gbk),
              QString::fromUtf8(word.Utf8.data(), static_cast<qsizetype>(word.Utf8.size())))
        << word.Utf8;
  }
}

TEST(HeaderWords, PrivateWordsGbkSpellingsAreTheSameWords) {
  for (const PrivateWord& word : PrivateHeaderWords()) {
    EXPECT_EQ(DecodeText(word.Gbk, TextEncoding::Gbk),
              QString::fromUtf8(word.Utf8.data(), static_cast<qsizetype>(word.Utf8.size())))
        << word.Utf8;
  }
}

}  // namespace
}  // namespace tovrani
