// The platform services the windows rely on: the error report's text and guard, text
// decoding by encoding, the file filter conversion, and the font stand-ins.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <stdexcept>
#include <vector>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/TextCodec.h"
#include "tests/FakeDialogs.h"

namespace tovrani {
namespace {

class PlatformTest : public ::testing::Test {
 protected:
  FakeDialogs dialogs_;
};

TEST(ErrorReportText, AppendsAFullStopOnlyAfterCharactersThatSortAfterIt) {
  struct Case {
    QString In, Out;
  } cases[] = {
      {"Unable to write to /x/Kelvara.ini", "Unable to write to /x/Kelvara.ini."},
      {"Done.", "Done."},
      {"Why?", "Why?"},  // '?' sorts after '.', so it gets one too
      {"a-", "a-"},      // '-' sorts before '.'
      {"(1)", "(1)"},
      {"无法读取文件", "无法读取文件."},
      {"", ""},
  };
  cases[2].Out = "Why?.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.In.toStdString());
    EXPECT_EQ(ErrorReportText(c.In), c.Out);
  }
}

TEST_F(PlatformTest, GuardEndsTheHandlerAndReportsWithStopIconAndTitle) {
  bool after = false;
  Guarded([&] {
    throw std::runtime_error("无法读取文件“/tmp/名单.txt”：文件不存在");
    after = true;
  });
  EXPECT_FALSE(after);
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Stop);
  EXPECT_EQ(dialogs_.Boxes[0].Caption, "Tovrani");
  EXPECT_EQ(dialogs_.Boxes[0].Text, QString("无法读取文件“/tmp/名单.txt”：文件不存在."));
}

TEST_F(PlatformTest, InfoMessageHasTheInformationIconAndTheTitle) {
  InfoMessage(nullptr, "请先导入抽奖名单文件！");
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Information);
  EXPECT_EQ(dialogs_.Boxes[0].Caption, "Tovrani");
  EXPECT_EQ(dialogs_.Boxes[0].Text, "请先导入抽奖名单文件！");
}

TEST(ShowText, DecodesByTheListsEncodingAndNeverFails) {
  struct Case {
    std::string Bytes;
    TextEncoding Encoding;
    QString Shown;
  } cases[] = {
      {"\xD5\xC5\xC8\xFD", TextEncoding::Gbk, "张三"},
      {"\x81\x41", TextEncoding::Gbk, "丄"},
      {"R&D <b>", TextEncoding::Gbk, "R&D <b>"},
      {"张三", TextEncoding::Utf8, "张三"},
      {"a\xFF", TextEncoding::Utf8, QString("a") + QChar(0xFFFD)},
      {"", TextEncoding::Gbk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown.toStdString());
    EXPECT_EQ(ShowText(c.Bytes, c.Encoding), c.Shown);
  }
  // A character cut off at the end shows a replacement character, not nothing.
  const QString broken = ShowText("\xD5\xC5\x81", TextEncoding::Gbk);
  EXPECT_TRUE(broken.startsWith("张"));
  EXPECT_EQ(broken, QString("张") + QChar(0xFFFD));
}

TEST(QtFilterFromBars, ConvertsDescriptionPatternPairs) {
  struct Case {
    QString Bars, Qt;
  } cases[] = {
      {"*.txt|*.txt", "*.txt (*.txt *.TXT)"},
      {"*.bmp;*.jpg|*.bmp;*.jpg", "*.bmp;*.jpg (*.bmp *.BMP *.jpg *.JPG)"},
      {"Text (plain)|*.txt|All|*", "Text [plain] (*.txt *.TXT);;All (*)"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bars.toStdString());
    EXPECT_EQ(QtFilterFromBars(c.Bars), c.Qt);
  }
}

TEST(FontOf, StandInsHaveChineseGlyphs) {
  for (const QString& family :
       {QString("华文行楷"), QString("微软雅黑"), QString("黑体"), QString("MS Sans Serif")}) {
    SCOPED_TRACE(family.toStdString());
    const QFont font = FontOf(family, 64, true);
    EXPECT_EQ(font.pixelSize(), 64);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(QFontMetrics(font).inFont(QChar(u'奖')));
  }
  EXPECT_EQ(QFontInfo(FontOf("华文行楷", 20)).family(), "LXGW WenKai");
}

}  // namespace
}  // namespace tovrani
