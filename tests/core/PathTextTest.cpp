// Paths as text: UTF-8 in and out on both systems, and the settings file's own text for a
// path (code page 936 on Windows, the path's bytes on Linux).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/PathText.h"
#include "tests/FileBytes.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

TEST(PathText, Utf8TextMakesTheSamePathOnEverySystem) {
  const std::string utf8 = "抽奖/年会 名单.txt";
  const fs::path path = PathFromUtf8(utf8);
  EXPECT_EQ(path, fs::path(u8"抽奖/年会 名单.txt"));
  EXPECT_EQ(Utf8FromPath(path), utf8);
  EXPECT_EQ(path.filename(), fs::path(u8"年会 名单.txt"));
}

TEST(PathText, AFolderNamedInChineseHoldsAReadableFile) {
  const TempFolder temp("tovrani-path");
  const fs::path folder = temp.Path() / PathFromUtf8("抽奖");
  fs::create_directory(folder);
  WriteBytes(folder / PathFromUtf8("名单.txt"), "林晓 市场部\r\n");
  EXPECT_EQ(ReadBytes(temp.Path() / u8"抽奖" / u8"名单.txt"), "林晓 市场部\r\n");
  ASSERT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
  EXPECT_EQ(Utf8FromPath(fs::directory_iterator(temp.Path())->path().filename()), "抽奖");
}

struct IniTextCase {
  const char* Name;
  const char8_t* Path;
  std::optional<std::string> Text;  // what the settings file holds; nothing: not held
};

#ifdef _WIN32
const IniTextCase kIniTextCases[] = {
    {"Ascii", u8"C:\\lists\\staff.txt", "C:\\lists\\staff.txt"},
    {"Chinese", u8"D:\\抽奖\\名单.txt", "D:\\\xB3\xE9\xBD\xB1\\\xC3\xFB\xB5\xA5.txt"},
    {"Empty", u8"", ""},
    {"OneAsAName", u8"C:\\一.txt", "C:\\\xD2\xBB.txt"},
    // Outside code page 936: no '?' and no look-alike letter stands in.
    {"Hangul", u8"C:\\명단.txt", std::nullopt},
    {"Emoji", u8"C:\\\U0001F389.txt", std::nullopt},
};
#else
const IniTextCase kIniTextCases[] = {
    {"Ascii", u8"/srv/lists/staff.txt", "/srv/lists/staff.txt"},
    {"Chinese", u8"/srv/抽奖/名单.txt",
     "/srv/\xE6\x8A\xBD\xE5\xA5\x96/\xE5\x90\x8D\xE5\x8D\x95.txt"},
    {"Empty", u8"", ""},
    {"Hangul", u8"/srv/명단.txt", "/srv/\xEB\xAA\x85\xEB\x8B\xA8.txt"},
};
#endif

class IniTextTest : public testing::TestWithParam<IniTextCase> {};

TEST_P(IniTextTest, GoesThereAndBack) {
  const IniTextCase& c = GetParam();
  const fs::path path(c.Path);
  EXPECT_EQ(IniTextFromPath(path), c.Text);
  if (c.Text) {
    EXPECT_EQ(PathFromIniText(*c.Text), path);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, IniTextTest, testing::ValuesIn(kIniTextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

#ifdef _WIN32
// Qt's file chooser gives forward slashes; the file holds a path as Explorer writes it.
TEST(PathText, APathIsHeldWithBackslashesWhateverItWasBuiltWith) {
  EXPECT_EQ(IniTextFromPath(fs::path(u8"C:/抽奖/名单.txt")),
            "C:\\\xB3\xE9\xBD\xB1\\\xC3\xFB\xB5\xA5.txt");
  EXPECT_EQ(IniTextFromPath(fs::path(u8"\\\\server/share\\list.txt")),
            "\\\\server\\share\\list.txt");
}

TEST(PathText, BytesThatAreNoCodePage936TextAreNoPath) {
  EXPECT_EQ(PathFromIniText("C:\\\x81"), fs::path());  // a lead byte without its trail
}
#endif

// Other text of the settings file: code page 936 on Windows, UTF-8 elsewhere.
struct TextCase {
  const char* Name;
  std::string Utf8;
  std::optional<std::string> Text;  // what the settings file holds; nothing: not held
};

#ifdef _WIN32
const TextCase kTextCases[] = {
    {"Ascii", "Grand Prize", "Grand Prize"},
    {"Empty", "", ""},
    {"Chinese", "三等奖", "\xC8\xFD\xB5\xC8\xBD\xB1"},
    {"Mixed", "VIP 特别奖", "VIP \xCC\xD8\xB1\xF0\xBD\xB1"},
    {"EuroSign", "\u20AC", "\x80"},
    // Outside code page 936: no '?' and no look-alike stands in.
    {"Hangul", "명단", std::nullopt},
    {"Emoji", "\U0001F389", std::nullopt},
    // 魔 is C4 A7 and 一 is D2 BB in code page 936, which are also "ħ" and "һ" in UTF-8:
    // they would read back as those, so they are written in UTF-8, which reads back as
    // itself. A longer name in which they stand is code page 936 again.
    {"MoAlone", "魔", "\xE9\xAD\x94"},
    {"One", "一", "\xE4\xB8\x80"},
    {"OnePrizeLine", "一|3|1", "\xE4\xB8\x80|3|1"},
    {"OneInAName", "一等奖", "\xD2\xBB\xB5\xC8\xBD\xB1"},
    {"NotUtf8", "\xC8\xFD", std::nullopt},
};
#else
const TextCase kTextCases[] = {
    {"Ascii", "Grand Prize", "Grand Prize"}, {"Empty", "", ""},
    {"Chinese", "三等奖", "三等奖"},         {"Hangul", "명단", "명단"},
    {"Emoji", "\U0001F389", "\U0001F389"},   {"NotUtf8", "\xC8\xFD", std::nullopt},
};
#endif

class IniTextOfTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(IniTextOfTextTest, GoesThereAndBack) {
  const TextCase& c = GetParam();
  EXPECT_EQ(IniTextFromUtf8(c.Utf8), c.Text);
  if (c.Text) {
    EXPECT_EQ(Utf8FromIniText(*c.Text), c.Utf8);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, IniTextOfTextTest, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// What reading makes of the bytes of a file, whichever version wrote it.
TEST(IniText, ReadingTakesUtf8AsUtf8AndElseTheSystemsCodePage) {
  const struct {
    const char* Name;
    std::string Bytes;
    std::optional<std::string> Utf8;
  } cases[] = {
      // What earlier versions wrote on every system.
      {"Utf8", "\xE4\xB8\x80\xE7\xAD\x89\xE5\xA5\x96", "一等奖"},
      {"Ascii", "Prize", "Prize"},
#ifdef _WIN32
      // What this version writes on Windows, and Notepad's "ANSI".
      {"CodePage936", "\xD2\xBB\xB5\xC8\xBD\xB1", "一等奖"},
      {"NoTextInEither", "\x81", std::nullopt},
      // Text that is both is read as UTF-8 (see IniTextFromUtf8).
      {"Both", "\xC4\xA7", "ħ"},
#else
      {"CodePage936IsNoTextHere", "\xD2\xBB\xB5\xC8\xBD\xB1", std::nullopt},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Utf8FromIniText(c.Bytes), c.Utf8);
  }
}

}  // namespace
}  // namespace tovrani
