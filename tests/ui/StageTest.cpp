// The stage window driven as the audience's operator drives it: key presses sent to the
// focused button, ticks called directly, and the labels read back as text and as pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/SystemInfo.h"
#include "tests/FakeDialogs.h"
#include "ui/Unit1.h"

namespace tovrani {
namespace {

constexpr int kNameHeight = 182;
constexpr int kRemarkHeight = 81;

// Where a label's ink lies: the grab of a stage label is transparent around its glyphs.
struct Ink {
  int Left = -1, Right = -1, Top = -1, Bottom = -1;
  bool Any() const { return Left >= 0; }
  int Width() const { return Any() ? Right - Left + 1 : 0; }
};

Ink InkOf(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      if (!ink.Any()) ink = {x, x, y, y};
      ink.Left = std::min(ink.Left, x);
      ink.Right = std::max(ink.Right, x);
      ink.Top = std::min(ink.Top, y);
      ink.Bottom = std::max(ink.Bottom, y);
    }
  }
  return ink;
}

QImage Grab(QWidget* widget) {
  return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool RowHasInk(const QImage& image, int y) {
  const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
  for (int x = 0; x < image.width(); ++x)
    if (qAlpha(row[x]) != 0) return true;
  return false;
}

int SolidYellowPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgba(0xFF, 0xFF, 0x00, 0xFF)) ++count;
  return count;
}

// The name as Qt draws a plain string, to compare the stage's own glyph composition with.
Ink ReferenceInk(const QString& text) {
  QImage image(4000, 260, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setFont(FontOf(QStringLiteral("华文行楷"), 173));
  painter.setPen(QColor(0xFF, 0xFF, 0x00));
  painter.drawText(QPointF(100, 190), text);
  painter.end();
  return InkOf(image);
}

void PressKey(QWidget* target, int key, const QString& text = {},
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

std::vector<Entry> EntriesOf(std::vector<std::string> names) {
  std::vector<Entry> entries;
  for (auto& name : names) entries.push_back({name, name + "的备注"});
  return entries;
}

class StageTest : public ::testing::Test {
 protected:
  void SetUp() override { SetScreenSizeForTests(QSize(1024, 768)); }

  void TearDown() override {
    stage_.reset();
    SetScreenSizeForTests(std::nullopt);
    // Any box a handler raises is a failure here.
    EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  }

  void Fill(std::vector<Entry> entries, TextEncoding encoding = TextEncoding::Utf8) {
    pool_.Entries = std::move(entries);
    pool_.Drawn.assign(pool_.Entries.size(), false);
    pool_.Encoding = encoding;
  }

  TForm1& Show() {
    if (!stage_) stage_ = std::make_unique<TForm1>(pool_, engine_);
    stage_->show();
    QApplication::processEvents();
    return *stage_;
  }

  // Keys go where the operator's keyboard goes: to the stage's focused control.
  void Press(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = {}) {
    ASSERT_EQ(stage_->focusWidget(), stage_->BitBtn2);
    PressKey(stage_->focusWidget(), key, text, modifiers);
  }
  void Space() { Press(Qt::Key_Space, QStringLiteral(" ")); }
  void Esc() { Press(Qt::Key_Escape, QStringLiteral("\x1b")); }

  void Ticks(int count) {
    for (int i = 0; i < count; ++i) stage_->Timer1Timer();
  }

  std::vector<bool> DrawnOnly(int32_t position) const {
    std::vector<bool> drawn(pool_.Entries.size(), false);
    drawn.at(static_cast<size_t>(position)) = true;
    return drawn;
  }
  std::vector<bool> NoneDrawn() const { return std::vector<bool>(pool_.Entries.size(), false); }

  QString NameAt(int32_t position) const {
    return QString::fromStdString(pool_.Entries.at(static_cast<size_t>(position)).Name);
  }
  QString RemarkAt(int32_t position) const {
    return QString::fromStdString(pool_.Entries.at(static_cast<size_t>(position)).Remark);
  }

  FakeDialogs dialogs_;
  EntryPool pool_;
  DrawEngine engine_{pool_};
  std::unique_ptr<TForm1> stage_;
};

// ---------------------------------------------------------------------------------------
// Layout

struct LayoutCase {
  QSize Screen;
  QRect Name, Hint, Remark;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
  *out << c.Screen.width() << "x" << c.Screen.height();
}

class StageLayoutTest : public StageTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(StageLayoutTest, LayoutForScreenPlacesTheLabels) {
  const LayoutCase& c = GetParam();
  const StageLayout layout = LayoutForScreen(c.Screen);
  EXPECT_EQ(layout.Name, c.Name);
  EXPECT_EQ(layout.Hint, c.Hint);
  EXPECT_EQ(layout.Remark, c.Remark);
}

TEST_P(StageLayoutTest, ShownStageStandsOnTheWholeScreenWithTheLabelsInPlace) {
  const LayoutCase& c = GetParam();
  SetScreenSizeForTests(c.Screen);
  TForm1& stage = Show();
  EXPECT_EQ(stage.size(), c.Screen);
  EXPECT_EQ(stage.Image1->geometry(), QRect(QPoint(0, 0), c.Screen));
  EXPECT_EQ(stage.Label1->geometry(), c.Name);
  EXPECT_EQ(stage.Label2->geometry(), c.Hint);
  EXPECT_EQ(stage.Label3->geometry(), c.Remark);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, StageLayoutTest,
    // 1024x768: the name on rows 234..415, the remark from row 434, the hint from column 724.
    ::testing::Values(LayoutCase{QSize(1024, 768), QRect(0, 234, 1024, 182),
                                 QRect(724, 10, 379, 31), QRect(0, 434, 1024, 81)},
                      LayoutCase{QSize(800, 600), QRect(0, 150, 800, 182), QRect(500, 10, 379, 31),
                                 QRect(0, 350, 800, 81)},
                      LayoutCase{QSize(1920, 1080), QRect(0, 390, 1920, 182),
                                 QRect(1620, 10, 379, 31), QRect(0, 590, 1920, 81)},
                      // An odd height rounds the middle down.
                      LayoutCase{QSize(1366, 767), QRect(0, 233, 1366, 182),
                                 QRect(1066, 10, 379, 31), QRect(0, 433, 1366, 81)}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
      return QStringLiteral("W%1H%2")
          .arg(info.param.Screen.width())
          .arg(info.param.Screen.height())
          .toStdString();
    });

TEST_F(StageTest, EveryShowLaysOutForTheScreenOfThatMoment) {
  Show();
  stage_->close();
  SetScreenSizeForTests(QSize(1920, 1080));
  TForm1& stage = Show();
  EXPECT_EQ(stage.size(), QSize(1920, 1080));
  EXPECT_EQ(stage.Image1->geometry(), QRect(0, 0, 1920, 1080));
  EXPECT_EQ(stage.Label1->geometry(), QRect(0, 390, 1920, kNameHeight));
  EXPECT_EQ(stage.Label2->geometry(), QRect(1620, 10, 379, 31));
  EXPECT_EQ(stage.Label3->geometry(), QRect(0, 590, 1920, kRemarkHeight));
}

// ---------------------------------------------------------------------------------------
// The stage at rest

TEST_F(StageTest, StartsIdleWithTheKeyHintAndTheFocusOnTheButton) {
  Fill(EntriesOf({"张三", "李四"}));
  TForm1& stage = Show();
  EXPECT_FALSE(stage.Timer1->isActive());
  EXPECT_EQ(stage.Timer1->interval(), 50);
  EXPECT_EQ(stage.Timer1->timerType(), Qt::PreciseTimer);
  EXPECT_FALSE(engine_.Running());
  EXPECT_FALSE(stage.Label3->isVisible());
  EXPECT_TRUE(stage.Label2->isVisible());
  EXPECT_EQ(stage.Label2->Text(), QStringLiteral("空格开始/结束    ESC关闭软件"));
  EXPECT_EQ(stage.BitBtn2->geometry(), QRect(48, 608, 1, 1));
  EXPECT_EQ(stage.focusWidget(), stage.BitBtn2);
  EXPECT_TRUE(stage.Image1->HasPicture());
  EXPECT_EQ(pool_.Drawn, NoneDrawn());
}

// ---------------------------------------------------------------------------------------
// Keys

TEST_F(StageTest, SpaceStartsTheRollAndSpaceStopsItOnTheEntryOnScreen) {
  Fill(EntriesOf({"张三", "李四", "王五", "赵六", "钱七"}));
  TForm1& stage = Show();

  Space();
  EXPECT_TRUE(engine_.Running());
  EXPECT_TRUE(stage.Timer1->isActive());
  EXPECT_FALSE(stage.Label3->isVisible());
  for (int i = 0; i < 6; ++i) {
    stage.Timer1Timer();
    EXPECT_EQ(stage.Label1->Text(), NameAt(engine_.Position()));
    EXPECT_EQ(stage.Label3->Text(), RemarkAt(engine_.Position()));
  }
  const QString onScreen = stage.Label1->Text();

  Space();
  EXPECT_FALSE(engine_.Running());
  EXPECT_FALSE(stage.Timer1->isActive());
  EXPECT_TRUE(stage.Label3->isVisible());
  EXPECT_EQ(NameAt(engine_.Position()), onScreen);
  EXPECT_EQ(stage.Label1->Text(), onScreen);
  EXPECT_EQ(stage.Label3->Text(), RemarkAt(engine_.Position()));
  EXPECT_EQ(pool_.Drawn, DrawnOnly(engine_.Position()));
  EXPECT_TRUE(stage.isVisible());

  // The next roll hides the last winner's remark again and never lands on them twice.
  const int32_t first = engine_.Position();
  Space();
  EXPECT_FALSE(stage.Label3->isVisible());
  Ticks(3);
  Space();
  EXPECT_NE(engine_.Position(), first);
  EXPECT_TRUE(pool_.Drawn[static_cast<size_t>(first)]);
  EXPECT_TRUE(pool_.Drawn[static_cast<size_t>(engine_.Position())]);
}

TEST_F(StageTest, EnterPressesTheButtonAsSpaceDoes) {
  const struct {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
  } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
              {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Name);
    Fill(EntriesOf({"张三", "李四", "王五"}));
    TForm1& stage = Show();
    Press(k.Key, QStringLiteral("\r"), k.Modifiers);
    EXPECT_TRUE(engine_.Running());
    EXPECT_TRUE(stage.Timer1->isActive());
    Ticks(2);
    Press(k.Key, QStringLiteral("\r"), k.Modifiers);
    EXPECT_FALSE(engine_.Running());
    EXPECT_FALSE(stage.Timer1->isActive());
    EXPECT_TRUE(stage.Label3->isVisible());
    EXPECT_EQ(pool_.Drawn, DrawnOnly(engine_.Position()));
    EXPECT_TRUE(stage.isVisible());
  }
}

TEST_F(StageTest, OtherKeysChangeNothingIdleOrRolling) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  TForm1& stage = Show();
  struct State {
    bool Running, TimerOn, RemarkShown, Visible;
    QString Name;
    std::vector<bool> Drawn;
    bool operator==(const State&) const = default;
  };
  auto state = [&] {
    return State{engine_.Running(), stage.Timer1->isActive(), stage.Label3->isVisible(),
                 stage.isVisible(), stage.Label1->Text(),     pool_.Drawn};
  };
  const struct {
    const char* Name;
    int Key;
    QString Text;
  } keys[] = {{"A", Qt::Key_A, QStringLiteral("a")},
              {"F1", Qt::Key_F1, {}},
              {"Tab", Qt::Key_Tab, QStringLiteral("\t")},
              {"Left", Qt::Key_Left, {}},
              {"Down", Qt::Key_Down, {}},
              {"Backspace", Qt::Key_Backspace, QStringLiteral("\b")},
              {"Delete", Qt::Key_Delete, {}},
              {"Q", Qt::Key_Q, QStringLiteral("q")}};
  for (bool rolling : {false, true}) {
    if (rolling) {
      Space();
      Ticks(2);
    }
    for (const auto& k : keys) {
      SCOPED_TRACE(::testing::Message() << k.Name << (rolling ? " while rolling" : " idle"));
      const State before = state();
      Press(k.Key, k.Text);
      EXPECT_TRUE(state() == before);
      EXPECT_EQ(stage.focusWidget(), stage.BitBtn2);
    }
  }
  // Space still reaches the button after all of them.
  Space();
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(pool_.Drawn, DrawnOnly(engine_.Position()));
}

TEST_F(StageTest, AStopBeforeTheFirstTickIsIgnored) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  TForm1& stage = Show();
  Space();
  Space();
  EXPECT_TRUE(engine_.Running());
  EXPECT_TRUE(stage.Timer1->isActive());
  EXPECT_FALSE(stage.Label3->isVisible());
  EXPECT_EQ(pool_.Drawn, NoneDrawn());

  stage.Timer1Timer();
  Space();
  EXPECT_FALSE(engine_.Running());
  EXPECT_FALSE(stage.Timer1->isActive());
  EXPECT_EQ(stage.Label1->Text(), NameAt(engine_.Position()));
  EXPECT_EQ(pool_.Drawn, DrawnOnly(engine_.Position()));
}

TEST_F(StageTest, EscDuringARollClosesTheStageWithoutAWinner) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  TForm1& stage = Show();
  Space();
  Ticks(4);
  Esc();
  EXPECT_FALSE(stage.isVisible());
  EXPECT_FALSE(engine_.Running());
  EXPECT_FALSE(stage.Timer1->isActive());
  EXPECT_EQ(pool_.Drawn, NoneDrawn());
}

TEST_F(StageTest, ShowingAgainStartsIdleAndKeepsEarlierWinners) {
  Fill(EntriesOf({"张三", "李四", "王五", "赵六"}));
  TForm1& stage = Show();
  Space();
  Ticks(3);
  Space();
  const std::vector<bool> afterFirstWinner = pool_.Drawn;
  ASSERT_EQ(afterFirstWinner, DrawnOnly(engine_.Position()));
  Space();
  Ticks(3);
  Esc();
  ASSERT_FALSE(stage.isVisible());
  EXPECT_EQ(pool_.Drawn, afterFirstWinner);

  Show();
  EXPECT_TRUE(stage.isVisible());
  EXPECT_FALSE(engine_.Running());
  EXPECT_FALSE(stage.Timer1->isActive());
  EXPECT_EQ(stage.focusWidget(), stage.BitBtn2);
  // Idle, so the first Space starts a roll rather than stopping an old one.
  Space();
  EXPECT_TRUE(engine_.Running());
  EXPECT_TRUE(stage.Timer1->isActive());
  EXPECT_EQ(pool_.Drawn, afterFirstWinner);
}

TEST_F(StageTest, WindowManagerCloseWhileRollingEndsTheRollWithoutAWinner) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  TForm1& stage = Show();
  Space();
  Ticks(3);
  EXPECT_TRUE(stage.close());
  EXPECT_FALSE(stage.isVisible());
  EXPECT_FALSE(engine_.Running());
  EXPECT_FALSE(stage.Timer1->isActive());
  EXPECT_EQ(pool_.Drawn, NoneDrawn());

  Show();
  Space();
  EXPECT_TRUE(engine_.Running());
}

// ---------------------------------------------------------------------------------------
// What the labels say

TEST_F(StageTest, AnEmptyListIsAnnouncedAndNothingRolls) {
  TForm1& stage = Show();
  const struct {
    const char* Name;
    int Key;
    QString Text;
  } keys[] = {{"Space", Qt::Key_Space, QStringLiteral(" ")},
              {"Return", Qt::Key_Return, QStringLiteral("\r")}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Name);
    Press(k.Key, k.Text);
    EXPECT_FALSE(engine_.Running());
    EXPECT_FALSE(stage.Timer1->isActive());
    EXPECT_EQ(stage.Label1->Text(), QStringLiteral("名单是空的"));
    EXPECT_EQ(stage.Label3->Text(), QStringLiteral("请先在设置窗口导入抽奖名单"));
    EXPECT_TRUE(stage.Label3->isVisible());
    stage.Timer1Timer();
    EXPECT_EQ(stage.Label1->Text(), QStringLiteral("名单是空的"));
  }
  EXPECT_TRUE(InkOf(Grab(stage.Label1)).Any());
  EXPECT_TRUE(InkOf(Grab(stage.Label3)).Any());
}

TEST_F(StageTest, WhenEveryoneHasWonItIsAnnouncedAndNobodyWinsTwice) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  TForm1& stage = Show();
  for (int roll = 0; roll < 3; ++roll) {
    Space();
    Ticks(6);
    Space();
    ASSERT_FALSE(engine_.Running());
  }
  ASSERT_EQ(pool_.Drawn, std::vector<bool>(3, true));
  const struct {
    const char* Name;
    int Key;
    QString Text;
  } keys[] = {{"Space", Qt::Key_Space, QStringLiteral(" ")},
              {"Return", Qt::Key_Return, QStringLiteral("\r")}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Name);
    Press(k.Key, k.Text);
    EXPECT_FALSE(engine_.Running());
    EXPECT_FALSE(stage.Timer1->isActive());
    EXPECT_EQ(stage.Label1->Text(), QStringLiteral("全部名单都已抽完"));
    EXPECT_EQ(stage.Label3->Text(), QStringLiteral("按 Esc 返回设置窗口"));
    EXPECT_TRUE(stage.Label3->isVisible());
    stage.Timer1Timer();
    EXPECT_EQ(stage.Label1->Text(), QStringLiteral("全部名单都已抽完"));
    EXPECT_EQ(pool_.Drawn, std::vector<bool>(3, true));
  }
  EXPECT_TRUE(InkOf(Grab(stage.Label1)).Any());
  EXPECT_TRUE(InkOf(Grab(stage.Label3)).Any());
}

TEST_F(StageTest, ANoticeIsGoneAtTheNextShowing) {
  const struct {
    const char* Name;
    std::vector<Entry> Entries;
    std::vector<bool> Drawn;
  } lists[] = {{"empty list", {}, {}},
               {"everyone drawn", EntriesOf({"张三", "李四"}), {true, true}}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.Name);
    Fill(list.Entries);
    pool_.Drawn = list.Drawn;
    TForm1& stage = Show();
    Space();
    ASSERT_FALSE(stage.Label1->Text().isEmpty());
    ASSERT_TRUE(stage.Label3->isVisible());
    Esc();
    ASSERT_FALSE(stage.isVisible());

    Show();
    EXPECT_EQ(stage.Label1->Text(), QString());
    EXPECT_EQ(stage.Label3->Text(), QString());
    EXPECT_FALSE(stage.Label3->isVisible());
    EXPECT_FALSE(InkOf(Grab(stage.Label1)).Any());
    stage.close();
  }
}

TEST_F(StageTest, AWinnerStaysOnTheScreenAtTheNextShowing) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  TForm1& stage = Show();
  Space();
  Ticks(6);
  Space();
  const int32_t winner = engine_.Position();
  Esc();
  Show();
  EXPECT_EQ(stage.Label1->Text(), NameAt(winner));
  EXPECT_EQ(stage.Label3->Text(), RemarkAt(winner));
  EXPECT_TRUE(stage.Label3->isVisible());
  // Until the first Space, which starts the next roll.
  Space();
  EXPECT_TRUE(engine_.Running());
  EXPECT_FALSE(stage.Label3->isVisible());
}

TEST_F(StageTest, NamesAndRemarksAreDecodedByTheListEncoding) {
  const struct {
    const char* Name;
    TextEncoding Encoding;
    std::string NameBytes, RemarkBytes;
  } lists[] = {
      {"GBK", TextEncoding::Gbk, "\xD5\xC5\xC8\xFD", "\xD2\xBB\xB5\xC8\xBD\xB1"},
      {"UTF-8", TextEncoding::Utf8, "\xE5\xBC\xA0\xE4\xB8\x89",
       "\xE4\xB8\x80\xE7\xAD\x89\xE5\xA5\x96"},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.Name);
    Fill({{list.NameBytes, list.RemarkBytes}}, list.Encoding);
    TForm1& stage = Show();
    Space();
    stage.Timer1Timer();
    Space();
    EXPECT_EQ(stage.Label1->Text(), QStringLiteral("张三"));
    EXPECT_EQ(stage.Label3->Text(), QStringLiteral("一等奖"));
    EXPECT_TRUE(stage.Label3->isVisible());
    stage_->close();
  }
}

TEST_F(StageTest, MarkupAndAmpersandsAreShownAsTyped) {
  // Typed: what the list says. Interpreted: what a rich-text or mnemonic label would show.
  const struct {
    QString Typed, Interpreted;
  } names[] = {
      {QStringLiteral("<b>Tom</b>"), QStringLiteral("Tom")},
      {QStringLiteral("R&D"), QStringLiteral("RD")},
      {QStringLiteral("<i>李</i>"), QStringLiteral("李")},
      {QStringLiteral("A&&B"), QStringLiteral("A&B")},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.Typed.toStdString());
    Fill({{n.Typed.toStdString(), n.Typed.toStdString()}});
    TForm1& stage = Show();
    Space();
    stage.Timer1Timer();
    Space();
    EXPECT_EQ(stage.Label1->Text(), n.Typed);
    EXPECT_EQ(stage.Label3->Text(), n.Typed);

    const Ink shown = InkOf(Grab(stage.Label1));
    const Ink typed = ReferenceInk(n.Typed);
    const Ink interpreted = ReferenceInk(n.Interpreted);
    ASSERT_LT(interpreted.Width() + 40, typed.Width());
    EXPECT_NEAR(shown.Width(), typed.Width(), 4);
    stage_->close();
  }
}

TEST_F(StageTest, ATooWideNameIsCentredAndCutAtBothSides) {
  // Twenty brush characters are about 3500 pixels: cut on a 1024 screen, whole on a 3840 one.
  const std::string name = "欧阳司马上官诸葛东方皇甫尉迟公孙慕容长孙";
  Fill({{name, "特别奖"}});
  TForm1& narrow = Show();
  Space();
  narrow.Timer1Timer();
  Space();
  ASSERT_EQ(narrow.Label1->Text(), QString::fromStdString(name));
  const QImage cut = Grab(narrow.Label1);
  narrow.close();

  SetScreenSizeForTests(QSize(3840, 2160));
  TForm1& wide = Show();
  const QImage whole = Grab(wide.Label1);
  const Ink ink = InkOf(whole);
  ASSERT_TRUE(ink.Any());
  EXPECT_GT(ink.Left, 0);
  EXPECT_LT(ink.Right, whole.width() - 1);
  // Centred: as much ink left of the middle as right of it, give or take the side bearings.
  EXPECT_NEAR(ink.Left + ink.Right, whole.width() - 1, 40);
  // The narrow screen shows exactly the middle of the whole name, which reaches well past
  // it on both sides.
  const int middle = (whole.width() - cut.width()) / 2;
  EXPECT_LT(ink.Left, middle - 500);
  EXPECT_GT(ink.Right, middle + cut.width() + 500);
  EXPECT_EQ(cut, whole.copy(middle, 0, cut.width(), cut.height()));
  EXPECT_TRUE(InkOf(cut).Any());
}

TEST_F(StageTest, AShortNameIsCentred) {
  const std::string names[] = {"王", "张三丰", "Peggy Lee"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Fill({{name, ""}});
    TForm1& stage = Show();
    Space();
    stage.Timer1Timer();
    const Ink ink = InkOf(Grab(stage.Label1));
    ASSERT_TRUE(ink.Any());
    EXPECT_NEAR(ink.Left + ink.Right, stage.Label1->width() - 1, 30);
    stage.close();
  }
}

// A whole file without line breaks is one name; the stage decodes and lays out only as much
// of it as a screen could show, instead of freezing for minutes on all of it.
TEST_F(StageTest, AHugeNameIsShownFromItsFirstCharactersOnly) {
  const struct {
    const char* Name;
    TextEncoding Encoding;
    std::string Character;  // 张 in the list's encoding
  } lists[] = {{"UTF-8", TextEncoding::Utf8, "\xE5\xBC\xA0"},
               {"GBK", TextEncoding::Gbk, "\xD5\xC5"}};
  constexpr std::size_t kHuge = 20 * 1024 * 1024;
  for (const auto& list : lists) {
    SCOPED_TRACE(list.Name);
    std::string name;
    name.reserve(kHuge + 3);
    while (name.size() < kHuge) name += list.Character;
    Fill({{name, name}}, list.Encoding);
    TForm1& stage = Show();  // the glyph warm-up reads the name too
    stage.Timer1Timer();
    const QImage image = Grab(stage.Label1);
    const QString shown = stage.Label1->Text();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LE(shown.size(), 4096);
    EXPECT_EQ(shown, QString(shown.size(), QChar(0x5F20)));  // whole characters only
    EXPECT_LE(stage.Label3->Text().size(), 4096);
    // Still far wider than the screen: ink within one character of either side.
    const Ink ink = InkOf(image);
    ASSERT_TRUE(ink.Any());
    EXPECT_LT(ink.Left, 173);
    EXPECT_GT(ink.Right, image.width() - 173);
    stage.close();
  }
}

// A long roll brings new characters on almost every tick, and the stage keeps every glyph
// it has drawn; each name must still be drawn whole on the tick it first appears.
TEST_F(StageTest, EveryNameOfALongRollIsDrawnWhole) {
  // A large company's list: three characters a name, over a thousand different ones.
  std::vector<Entry> entries;
  for (char32_t i = 0; i < 600; ++i) {
    QString name;
    for (char32_t k = 0; k < 3; ++k) {
      const char32_t character = 0x4E00 + (i * 3 + k) * 11 % 0x4000;
      name += QString::fromUcs4(&character, 1);
    }
    entries.push_back({name.toStdString(), "备注"});
  }
  Fill(std::move(entries));
  TForm1& stage = Show();
  Space();
  for (int tick = 0; tick < 200; ++tick) {
    stage.Timer1Timer();
    const QString name = stage.Label1->Text();
    const QImage firstDrawing = Grab(stage.Label1);
    // Laid out again from glyphs that are all known by now.
    stage.Label1->SetText(QString());
    stage.Label1->SetText(name);
    ASSERT_EQ(firstDrawing, Grab(stage.Label1)) << "tick " << tick << ": " << name.toStdString();
  }
}

// The big faces are placed by their glyphs: descenders and tall characters stay whole.
TEST_F(StageTest, NamesAreNeverCutAtTheTopOrTheBottom) {
  const std::string names[] = {"gjpy", "Peggy Yip", "龍體鬱", "齉鑫", "郭靖gjpy", "Typography 龍"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Fill({{name, name}});
    TForm1& stage = Show();
    Space();
    stage.Timer1Timer();
    Space();
    ASSERT_EQ(stage.Label1->Text(), QString::fromStdString(name));
    for (StageLabel* label : {stage.Label1, stage.Label3}) {
      const QImage image = Grab(label);
      SCOPED_TRACE(label == stage.Label1 ? "name" : "remark");
      ASSERT_EQ(image.height(), label == stage.Label1 ? kNameHeight : kRemarkHeight);
      const Ink ink = InkOf(image);
      ASSERT_TRUE(ink.Any());
      EXPECT_GT(SolidYellowPixels(image), 0);
      EXPECT_FALSE(RowHasInk(image, 0)) << "ink rows " << ink.Top << ".." << ink.Bottom;
      EXPECT_FALSE(RowHasInk(image, image.height() - 1))
          << "ink rows " << ink.Top << ".." << ink.Bottom;
    }
    stage.close();
  }
}

}  // namespace
}  // namespace tovrani
