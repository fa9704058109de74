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
TEST(PathText, BytesThatAreNoCodePage936TextAreNoPath) {
  EXPECT_EQ(PathFromIniText("C:\\\x81"), fs::path());  // a lead byte without its trail
}
#endif

}  // namespace
}  // namespace tovrani
