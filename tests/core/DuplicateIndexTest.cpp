// The duplicate index as any list reader uses it: an entrant at a time, appended to the
// entries unless it repeats one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DuplicateIndex.h"

namespace tovrani {
namespace {

// What a reader does: asks, then keeps the entrant or counts it among the repeats.
struct Reader {
  explicit Reader(TextEncoding encoding, size_t expected = 0)
      : index(entries, encoding, expected) {}
  bool Read(const std::string& name, const std::string& remark) {
    const bool repeat = index.FindOrAdd(name, remark);
    if (!repeat) entries.push_back({name, remark});
    return repeat;
  }
  std::vector<Entry> entries;
  DuplicateIndex index;
};

TEST(DuplicateIndex, FindsEntrantsThatDifferOnlyInTheCaseOfAsciiLetters) {
  struct Case {
    const char* Title;
    TextEncoding Encoding;
    Entry First, Second;
    bool Repeat;
  } cases[] = {
      {"the same entrant", TextEncoding::Utf8, {"张三", "市场部"}, {"张三", "市场部"}, true},
      {"ASCII letters fold", TextEncoding::Utf8, {"Tom", "Sales"}, {"TOM", "sALES"}, true},
      {"another remark", TextEncoding::Utf8, {"张三", "A"}, {"张三", "B"}, false},
      {"name and remark apart", TextEncoding::Utf8, {"ab", "c"}, {"a", "bc"}, false},
      // 丄 (81 41) and 乤 (81 61) differ only in the case of an ASCII-looking second byte.
      {"a GBK second byte never folds",
       TextEncoding::Gbk,
       {"\x81\x41", ""},
       {"\x81\x61", ""},
       false},
      {"GBK folds after it", TextEncoding::Gbk, {"\x81\x41Z", "x"}, {"\x81\x41z", "X"}, true},
      {"UTF-8 folds every byte", TextEncoding::Utf8, {"\x81\x41", ""}, {"\x81\x61", ""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    Reader reader(c.Encoding);
    EXPECT_FALSE(reader.Read(c.First.Name, c.First.Remark));
    EXPECT_EQ(reader.Read(c.Second.Name, c.Second.Remark), c.Repeat);
    EXPECT_EQ(reader.entries.size(), c.Repeat ? 1u : 2u);
  }
}

TEST(DuplicateIndex, GrowsPastWhatWasExpectedAndStillFindsEveryRepeat) {
  for (const TextEncoding encoding : {TextEncoding::Gbk, TextEncoding::Utf8}) {
    Reader reader(encoding, 10);
    // The names built by appending (GCC 12 warns wrongly on "N" + std::to_string(i)).
    auto name = [](char letter, int i) {
      std::string text(1, letter);
      text += std::to_string(i);
      return text;
    };
    for (int i = 0; i < 5000; ++i) EXPECT_FALSE(reader.Read(name('N', i), std::to_string(i % 7)));
    for (int i = 0; i < 5000; i += 3) EXPECT_TRUE(reader.Read(name('n', i), std::to_string(i % 7)));
    EXPECT_FALSE(reader.Read("N1", "2"));
    EXPECT_EQ(reader.entries.size(), 5001u);
  }
}

TEST(DuplicateIndex, HashTellsGbkTextWithBytesOutsideTheCodePage) {
  std::vector<Entry> entries;
  DuplicateIndex gbk(entries, TextEncoding::Gbk, 4);
  EXPECT_FALSE(gbk.Hash("\xD5\xC5\xC8\xFD", "x").NotGbk);  // 张三
  EXPECT_TRUE(gbk.Hash("\xD5\xC5\xFF", "x").NotGbk);
  EXPECT_TRUE(gbk.Hash("x", "\xB2").NotGbk);
  EXPECT_EQ(gbk.Hash("Tom", "Sales").Value, gbk.Hash("tOM", "SALES").Value);
  DuplicateIndex utf8(entries, TextEncoding::Utf8, 4);
  EXPECT_FALSE(utf8.Hash("\xFF", "").NotGbk);
  EXPECT_EQ(utf8.Hash("Tom", "Sales").Value, utf8.Hash("tOM", "SALES").Value);
}

}  // namespace
}  // namespace tovrani
