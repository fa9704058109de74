// Names that read over any picture: a batch's grid keeps inside the built-in picture's calm
// area, a light picture of the organiser's own gets bands behind the rows, a long name is
// never drawn smaller than its remark, and neither the void's question nor the selection's
// frame covers a winner's name or remark, at 1024x768, 1920x1080 and 3840x2160.
#include <QFontMetricsF>
#include <map>

#include "core/PrizeRun.h"
#include "tests/TempFolder.h"
#include "tests/ui/StageFixture.h"
#include "ui/stage/StageGlyphs.h"

namespace tovrani {
namespace {

const QSize kScreens[] = {{1024, 768}, {1920, 1080}, {3840, 2160}};

std::string Case(QSize screen, int count = 0) {
  return std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + ", " +
         std::to_string(count) + " names";
}

TEST(CalmAreaTest, ABatchsRowsStayOffTheCurtainsAndTheFlowers) {
  for (const QSize screen : kScreens) {
    const QRect calm = CalmAreaFor(screen);
    // The flowers start at three quarters of the picture's height, the curtains within a
    // tenth of its width of either side.
    EXPECT_LE(calm.bottom(), screen.height() * 3 / 4) << Case(screen);
    EXPECT_GE(calm.left(), screen.width() / 12) << Case(screen);
    EXPECT_LE(calm.right(), screen.width() - screen.width() / 12) << Case(screen);
    for (const int count : {10, 20, 50}) {
      SCOPED_TRACE(Case(screen, count));
      const GridLayout grid = GridLayoutFor(screen, count);
      ASSERT_EQ(grid.Cells.size(), count);
      EXPECT_TRUE(grid.Bands.isEmpty());
      for (const GridCell& cell : grid.Cells) {
        EXPECT_TRUE(calm.contains(cell.Name));
        EXPECT_TRUE(calm.contains(cell.Remark));
      }
    }
  }
}

TEST(CalmAreaTest, ALightPictureOfTheOrganisersOwnGetsBandsBehindTheRows) {
  const QSize screen(1920, 1080);
  SetScreenSizeForTests(screen);
  QWidget stage;
  stage.resize(screen);
  StageGrid grid(&stage);
  grid.setGeometry(QRect(QPoint(0, 0), screen));
  const struct {
    const char* Case;
    qreal Lightness;
    bool Bands;
  } cases[] = {{"a dark picture", 0.15, false}, {"a light picture", 0.85, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    grid.SetBackdrop(QRect(QPoint(0, 0), screen), [&](QRect) { return c.Lightness; });
    grid.SetCount(20);
    const int rows = grid.Layout().Rows;
    EXPECT_EQ(grid.Bands().size(), c.Bands ? rows : 0);
    if (c.Bands) {
      grid.SetCell(0, QStringLiteral("林晓明"), QStringLiteral("市场部"));
      EXPECT_TRUE(grid.Bands().front().contains(grid.NameInk(0)));
      EXPECT_TRUE(grid.Bands().front().contains(grid.RemarkInk(0)));
    }
  }
  SetScreenSizeForTests(std::nullopt);
}

// A remark's bold and a name's regular fallback of the same face and size share the store:
// each keeps its own weight, whichever was rendered first.
TEST(CalmAreaTest, RemarksKeepTheirWeightWhateverTheStoreRenderedBefore) {
  auto coverage = [](GlyphStore& store, bool bold) {
    const QFont font = FontOf(QStringLiteral("黑体"), 31, bold);
    const GlyphLine line = LayOutLine(
        store, QStringLiteral("研发部"), font, QRect(0, 0, 400, 60), 31, [](int) { return 40.0; },
        1.0);
    qint64 sum = 0;
    for (const PlacedGlyph& glyph : line.Glyphs)
      for (int y = 0; y < glyph.Mask.height(); ++y)
        for (int x = 0; x < glyph.Mask.width(); ++x) sum += glyph.Mask.constScanLine(y)[x];
    return sum;
  };
  GlyphStore alone;
  const qint64 bold = coverage(alone, true);
  GlyphStore shared;
  const qint64 regular = coverage(shared, false);
  EXPECT_EQ(coverage(shared, true), bold);
  // The Hei faces have no bold of their own: the engine emboldens, visibly heavier.
  EXPECT_GT(bold, regular);
}

TEST(CalmAreaTest, ALongNameIsNeverDrawnSmallerThanItsRemark) {
  for (const QSize screen : kScreens) {
    SCOPED_TRACE(Case(screen));
    SetScreenSizeForTests(screen);
    QWidget stage;
    stage.resize(screen);
    StageGrid grid(&stage);
    grid.setGeometry(QRect(QPoint(0, 0), screen));
    grid.SetCount(50);
    const QString names[] = {QStringLiteral("阿依古丽·买买提"),
                             QStringLiteral("爱新觉罗·溥仪玛丽亚"), QStringLiteral("王芳")};
    for (int i = 0; i < 3; ++i) grid.SetCell(i, names[i], QStringLiteral("IT部"));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GT(grid.NamePixelSize(i), grid.RemarkPixelSize(i)) << names[i].toStdString();
      EXPECT_GT(grid.NameInk(i).height(), grid.RemarkInk(i).height()) << names[i].toStdString();
    }
    // The name turned short again: its remark grows back.
    grid.SetCell(0, QStringLiteral("王芳"), QStringLiteral("IT部"));
    EXPECT_EQ(grid.RemarkPixelSize(0), grid.Layout().RemarkPixelSize);
    SetScreenSizeForTests(std::nullopt);
  }
}

class ReadabilityStageTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    std::vector<Entry> entries;
    for (int i = 0; i < 120; ++i)
      entries.push_back({i == 0 ? "阿依古丽·买买提" : "名字" + std::to_string(i),
                         i % 2 ? "市场部" : "销售一部华东区"});
    Fill(entries);
  }
};

TEST_F(ReadabilityStageTest, ALightPictureOfTheOrganisersOwnGetsABandBehindTheName) {
  StageWindow& stage = Show();
  const struct {
    const char* Case;
    QColor Picture;  // invalid: the built-in picture
    bool Band;
  } cases[] = {{"a white picture", Qt::white, true},
               {"a dark picture", QColor(40, 10, 10), false},
               {"the built-in picture", QColor(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    if (c.Picture.isValid()) {
      QImage picture(320, 240, QImage::Format_RGB32);
      picture.fill(c.Picture);
      stage.Picture->SetPicture(picture);
    } else {
      stage.Picture->SetPicture(QImage());
    }
    stage.LayOutStage();
    DrawOne();
    EXPECT_EQ(stage.TextBand->isVisible(), c.Band);
    if (c.Band) {
      const QRect band = stage.TextBand->geometry();
      EXPECT_TRUE(band.contains(stage.NameLabel->InkedArea().translated(stage.NameLabel->pos())));
      EXPECT_TRUE(
          band.contains(stage.RemarkLabel->InkedArea().translated(stage.RemarkLabel->pos())));
    }
  }
}

TEST_F(ReadabilityStageTest, TheVoidsQuestionNeverCoversAWinnersText) {
  for (const QSize screen : kScreens) {
    for (const int count : {1, 10, 20, 50}) {
      SCOPED_TRACE(Case(screen, count));
      SetScreenSizeForTests(screen);
      pool_.Drawn.assign(pool_.Entries.size(), false);
      StageWindow& stage = Show();
      stage.SetRun(PrizeRun({{"三等奖", count, count, ""}}, {}, 0));
      DrawOne();
      ASSERT_FALSE(engine_.Running());
      // From the stage's first layout on, the names keep to the built-in picture's calm area.
      for (int i = 0; count > 1 && i < stage.Grid->Count(); ++i) {
        EXPECT_TRUE(CalmAreaFor(screen).contains(stage.Grid->NameInk(i))) << i;
        EXPECT_TRUE(CalmAreaFor(screen).contains(stage.Grid->RemarkInk(i))) << i;
      }
      // The last winner, at the foot of the grid.
      Press(Qt::Key_Backtab, QString(), Qt::ShiftModifier);
      Press(Qt::Key_Delete);
      ASSERT_TRUE(stage.VoidQuestion->isVisible());
      const QRect question = stage.VoidQuestion->geometry();
      EXPECT_TRUE(stage.rect().contains(question));
      int texts = 0;
      auto check = [&](const QRect& ink) {
        if (ink.isEmpty()) return;
        ++texts;
        EXPECT_FALSE(question.intersects(ink)) << ink.x() << "," << ink.y();
      };
      if (count == 1) {
        check(stage.NameLabel->InkedArea().translated(stage.NameLabel->pos()));
        check(stage.RemarkLabel->InkedArea().translated(stage.RemarkLabel->pos()));
        // The frame stands around the name and its remark, not from edge to edge.
        const QRect frame = stage.SelectionFrame->geometry();
        ASSERT_TRUE(stage.SelectionFrame->isVisible());
        EXPECT_LT(frame.width(), screen.width() * 3 / 4);
        const QRect inside = frame.adjusted(5, 5, -5, -5);
        EXPECT_TRUE(
            inside.contains(stage.NameLabel->InkedArea().translated(stage.NameLabel->pos())));
        EXPECT_TRUE(
            inside.contains(stage.RemarkLabel->InkedArea().translated(stage.RemarkLabel->pos())));
      } else {
        for (int i = 0; i < stage.Grid->Count(); ++i) {
          check(stage.Grid->NameInk(i));
          check(stage.Grid->RemarkInk(i));
        }
      }
      EXPECT_EQ(texts, 2 * count);
      stage.CancelVoidQuestion();
      stage.close();
      stage_.reset();
      SetScreenSizeForTests(std::nullopt);
    }
  }
}

// The operator's line after the hall's numbers: the numbers and the instruction whole, at
// the size designed for the usual few numbers, smaller but whole for the most the stage takes,
// and never cut at the screen's side, at 1024x768 and 1920x1080.
TEST_F(ReadabilityStageTest, TheHintLineShowsTheHallsNumbersAndTheInstructionWhole) {
  QString most;  // 120 characters typed, as many as the stage takes
  for (int n = 10; most.size() < 120; ++n) most += QString::number(n) + u' ';
  most = most.left(120);
  const struct {
    const char* Name;
    QString Typed;
    bool Designed;  // drawn at the hint's own size
  } numbers[] = {{"the usual few", QStringLiteral("4 8 15 16 23 42"), true},
                 {"as many as the stage takes", most, false}};
  for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
    for (const auto& n : numbers) {
      SCOPED_TRACE(Case(screen) + ", " + n.Name);
      SetScreenSizeForTests(screen);
      TempFolder folder("tovrani-hint");
      SealThePool({{"三等奖", 3, 3, ""}}, folder.Path(), "");
      StageWindow& stage = Show();
      stage.SetRun(PrizeRun({{"三等奖", 3, 3, ""}}, {}, 0));
      Space();
      ASSERT_TRUE(stage.AskingNumbers());
      for (const QChar c : n.Typed)
        Press(c == u' ' ? Qt::Key_Space : Qt::Key_0 + (c.unicode() - u'0'), QString(c));
      Press(Qt::Key_Return, QStringLiteral("\r"));
      ASSERT_FALSE(stage.AskingNumbers());
      const QString called = QString::fromStdString(notary_->Numbers());
      const QString line = QStringLiteral("现场数字 %1 已记录 · 按空格开始抽奖").arg(called);
      EXPECT_EQ(stage.KeyHint->Text(), line);
      // On the screen, right of the safe margin, and its ink inside the label: a line cut
      // at its sides would reach both of the label's edges.
      const QRect hint = stage.KeyHint->geometry();
      EXPECT_GE(hint.left(), SafeMarginFor(screen));
      EXPECT_LE(hint.right(), screen.width() - SafeMarginFor(screen));
      const QRect ink = stage.KeyHint->InkedArea();
      ASSERT_FALSE(ink.isEmpty());
      EXPECT_GT(ink.left(), 0);
      EXPECT_LT(ink.right(), hint.width() - 1);
      // All of it is there: as wide as the line at the size it is drawn.
      QFont font = FontOf(QStringLiteral("微软雅黑"), stage.KeyHint->ShownPixelSize(), true);
      EXPECT_GE(ink.width(), 0.95 * QFontMetricsF(font).horizontalAdvance(line));
      if (n.Designed) {
        EXPECT_EQ(stage.KeyHint->ShownPixelSize(), 21);
      } else {
        EXPECT_GE(stage.KeyHint->ShownPixelSize(), 9);
      }
      // The plaque below stays clear of it.
      EXPECT_FALSE(stage.Plaque->geometry().intersects(hint));
      stage.close();
      stage_.reset();
      evening_.SetNotary(nullptr);
      SetScreenSizeForTests(std::nullopt);
    }
  }
}

}  // namespace
}  // namespace tovrani
