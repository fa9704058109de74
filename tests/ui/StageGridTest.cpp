// The grid of a batch of winners and the prize's plaque: the grid's layout as a table of
// screens and counts, the names' ink as the hall sees it, a long name that shrinks whole,
// the frame around a selected cell, and the plaque's lines. Built into the tests at a scale
// factor of 1 and of 2 (as a 4K screen at 200%), whose logical sizes are the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRegion>
#include <memory>
#include <string>
#include <vector>

#include "platform/Fonts.h"
#include "ui/stage/StageGrid.h"
#include "ui/stage/StageLabel.h"
#include "ui/stage/StageLayout.h"
#include "ui/stage/StagePlaque.h"

namespace tovrani {
namespace {

const QString kThreeCharacters = QStringLiteral("林晓明");
const QString kRemark = QStringLiteral("市场部");

const QSize kScreens[] = {{1024, 768},  {1280, 800},  {1366, 768},
                          {1920, 1080}, {1920, 1200}, {3840, 2160}};
const int kCounts[] = {2, 3, 5, 10, 17, 25, 50};

std::string Case(QSize screen, int count) {
  return std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + ", " +
         std::to_string(count) + " names";
}

TEST(GridLayoutTest, CellsStandInsideTheScreenBelowThePlaqueApartAndCentred) {
  for (const QSize screen : kScreens) {
    const QRect band = PlaqueBandFor(screen);
    const QRect whole(QPoint(0, 0), screen);
    ASSERT_TRUE(whole.contains(band)) << Case(screen, 0);
    // The plaque's band keeps clear of the key hint at the top right, and stands below it.
    EXPECT_LT(band.right(), LayoutForScreen(screen).Hint.left()) << Case(screen, 0);
    EXPECT_GT(band.top(), LayoutForScreen(screen).Hint.bottom()) << Case(screen, 0);
    for (const int count : kCounts) {
      SCOPED_TRACE(Case(screen, count));
      const GridLayout grid = GridLayoutFor(screen, count);
      ASSERT_EQ(grid.Cells.size(), count);
      EXPECT_GE(grid.Columns * grid.Rows, count);
      EXPECT_LT((grid.Rows - 1) * grid.Columns, count);  // no empty row
      int left = screen.width(), right = 0;
      for (int i = 0; i < count; ++i) {
        const GridCell& cell = grid.Cells[i];
        EXPECT_TRUE(whole.contains(cell.Cell)) << i;
        EXPECT_GT(cell.Cell.top(), band.bottom()) << i;
        EXPECT_TRUE(cell.Cell.contains(cell.Name)) << i;
        EXPECT_TRUE(cell.Cell.contains(cell.Remark)) << i;
        EXPECT_LE(cell.Name.bottom(), cell.Remark.top()) << i;
        for (int j = i + 1; j < count; ++j)
          EXPECT_FALSE(cell.Cell.intersects(grid.Cells[j].Cell)) << i << " and " << j;
        left = std::min(left, cell.Cell.left());
        right = std::max(right, cell.Cell.right());
      }
      // Centred across the screen, as the plaque above it.
      EXPECT_NEAR(left + right, screen.width() - 1, 2);
      EXPECT_NEAR(band.left() + band.right(), screen.width() - 1, 2);
      EXPECT_GT(grid.RemarkPixelSize, 0);
      EXPECT_LT(grid.RemarkPixelSize, grid.NamePixelSize);
    }
  }
}

TEST(GridLayoutTest, NoCellsForNoNamesAndAtMostFifty) {
  EXPECT_TRUE(GridLayoutFor(QSize(1920, 1080), 0).Cells.isEmpty());
  EXPECT_EQ(GridLayoutFor(QSize(1920, 1080), 80).Cells.size(), kGridMostCells);
}

TEST(GridLayoutTest, AFewNamesStandNoLargerThanTheSingleName) {
  const GridLayout two = GridLayoutFor(QSize(1920, 1080), 2);
  EXPECT_EQ(two.NamePixelSize, 173);
  EXPECT_EQ(two.Rows, 1);
}

// A stage-sized window holding a grid, as the stage window holds it.
class GridOnStage {
 public:
  GridOnStage(QSize screen, int count) {
    stage_.resize(screen);
    Grid = new StageGrid(&stage_);
    Grid->setGeometry(QRect(QPoint(0, 0), screen));
    stage_.show();
    QApplication::processEvents();
    Grid->SetCount(count);
  }
  StageGrid* Grid;

 private:
  QWidget stage_;
};

// The names' ink as the hall sees it: every name of three characters, the remark under it
// and a name of ten characters shrunk whole, inside their cells, at every screen and count;
// at 1920x1080 three characters stand 88 pixels high for ten names and 44 for fifty, inside
// the built-in picture's calm area (off the curtains, which cost ten names a few pixels).
TEST(StageGridTest, NamesInkStaysInItsCellAndMeetsTheHeightGoals) {
  const QString longest = QStringLiteral("欧阳司马上官诸葛东方");
  for (const QSize screen : kScreens) {
    for (const int count : kCounts) {
      SCOPED_TRACE(Case(screen, count));
      GridOnStage stage(screen, count);
      StageGrid& grid = *stage.Grid;
      for (int i = 0; i < count; ++i)
        grid.SetCell(i, i == count - 1 ? longest : kThreeCharacters, kRemark);
      const int designed = grid.Layout().NamePixelSize;
      int lowest = 1 << 20;
      for (int i = 0; i < count; ++i) {
        const QRect cell = grid.CellRect(i);
        const QRect name = grid.NameInk(i);
        const QRect remark = grid.RemarkInk(i);
        ASSERT_FALSE(name.isEmpty()) << i;
        ASSERT_FALSE(remark.isEmpty()) << i;
        // Strictly inside: a line cut by its cell would touch the cell's side.
        EXPECT_TRUE(cell.adjusted(1, 1, -1, -1).contains(name)) << i;
        EXPECT_TRUE(cell.adjusted(1, 1, -1, -1).contains(remark)) << i;
        EXPECT_LE(name.bottom(), remark.top()) << i;
        if (i < count - 1) {
          EXPECT_EQ(grid.NamePixelSize(i), designed) << i;
          lowest = std::min(lowest, name.height());
        }
      }
      // Ten characters shrink, and the whole of them shows: as wide as ten characters are
      // at the size they are drawn.
      const int last = count - 1;
      EXPECT_LT(grid.NamePixelSize(last), designed);
      EXPECT_GT(grid.NameInk(last).width(), 9 * grid.NamePixelSize(last));
      if (screen == QSize(1920, 1080) && count == 10) {
        EXPECT_GE(lowest, 88);
      }
      if (screen == QSize(1920, 1080) && count == 50) {
        EXPECT_GE(lowest, 44);
      }
    }
  }
}

TEST(StageGridTest, HiddenRemarksAreDrawnOnlyOnceShown) {
  GridOnStage stage(QSize(1920, 1080), 10);
  StageGrid& grid = *stage.Grid;
  grid.SetRemarksShown(false);
  grid.SetCell(3, kThreeCharacters, kRemark);
  EXPECT_FALSE(grid.NameInk(3).isEmpty());
  EXPECT_TRUE(grid.RemarkInk(3).isEmpty());
  EXPECT_EQ(grid.Remark(3), kRemark);
  grid.SetRemarksShown(true);
  EXPECT_FALSE(grid.RemarkInk(3).isEmpty());
  EXPECT_TRUE(grid.CellRect(3).contains(grid.RemarkInk(3)));
}

TEST(StageGridTest, NamesArePlainTextAndEmptyCellsHaveNoInk) {
  GridOnStage stage(QSize(1280, 800), 5);
  StageGrid& grid = *stage.Grid;
  grid.SetCell(0, QStringLiteral("<b>A&amp;B</b>"), QString());
  EXPECT_EQ(grid.Name(0), QStringLiteral("<b>A&amp;B</b>"));
  EXPECT_FALSE(grid.NameInk(0).isEmpty());
  EXPECT_TRUE(grid.RemarkInk(0).isEmpty());
  EXPECT_TRUE(grid.NameInk(1).isEmpty());
  grid.SetCell(0, QString(), QString());
  EXPECT_TRUE(grid.NameInk(0).isEmpty());
  // Out of range: nothing happens, nothing is found.
  grid.SetCell(5, kThreeCharacters, kRemark);
  grid.SetCell(-1, kThreeCharacters, kRemark);
  EXPECT_TRUE(grid.Name(5).isEmpty());
  EXPECT_TRUE(grid.CellRect(5).isNull());
}

QImage Grab(QWidget* widget) {
  return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The pixels that differ between two grabs of the same size, as a rectangle around them.
QRect Difference(const QImage& a, const QImage& b) {
  QRect changed;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      if (ra[x] != rb[x]) changed |= QRect(x, y, 1, 1);
  }
  return changed;
}

TEST(StageGridTest, ASelectedCellHasAFrameAroundItAndNoOtherChanges) {
  GridOnStage stage(QSize(1920, 1080), 10);
  StageGrid& grid = *stage.Grid;
  for (int i = 0; i < 10; ++i) grid.SetCell(i, kThreeCharacters, kRemark);
  const QImage plain = Grab(&grid);
  grid.SetSelected(4);
  EXPECT_EQ(grid.Selected(), 4);
  const QImage framed = Grab(&grid);
  const qreal ratio = plain.devicePixelRatio();
  const QRect changed = Difference(plain, framed);
  const QRect cell = grid.CellRect(4);
  const QRect cellPixels(cell.topLeft() * ratio, cell.size() * ratio);
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_TRUE(cellPixels.contains(changed));
  // The frame goes round the cell: its edge stands near all four sides.
  EXPECT_LT(changed.left() - cellPixels.left(), cellPixels.width() / 10);
  EXPECT_LT(cellPixels.right() - changed.right(), cellPixels.width() / 10);
  EXPECT_LT(changed.top() - cellPixels.top(), cellPixels.height() / 10);
  EXPECT_LT(cellPixels.bottom() - changed.bottom(), cellPixels.height() / 10);
  grid.SetSelected(-1);
  EXPECT_EQ(grid.Selected(), -1);
  EXPECT_TRUE(Difference(plain, Grab(&grid)).isEmpty());
  grid.SetSelected(10);  // no such cell
  EXPECT_EQ(grid.Selected(), -1);
}

// The grid painted in the hundreds of parts that the winner's moment asks for on each frame
// (copied from the whole grid drawn once) looks as painted whole, and so it does after a
// name or the selection changed.
TEST(StageGridTest, PaintedInManyPartsTheGridLooksAsPaintedWhole) {
  GridOnStage stage(QSize(1920, 1080), 10);
  StageGrid& grid = *stage.Grid;
  for (int i = 0; i < 10; ++i) grid.SetCell(i, kThreeCharacters, kRemark);
  // The squares of a chequerboard, then the others: two regions of hundreds of parts.
  auto inParts = [&] {
    std::vector<QRect> squares[2];
    constexpr int kSquare = 40;
    for (int y = 0; y < grid.height(); y += kSquare)
      for (int x = 0; x < grid.width(); x += kSquare)
        squares[(x / kSquare + y / kSquare) % 2].emplace_back(x, y, kSquare, kSquare);
    const qreal ratio = grid.devicePixelRatioF();
    QImage image((QSizeF(grid.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    for (const auto& half : squares) {
      QRegion region;
      region.setRects(half.data(), static_cast<int>(half.size()));
      grid.render(&image, QPoint(), region, QWidget::DrawChildren);
    }
    return image;
  };
  QImage blank = Grab(&grid);
  blank.fill(Qt::transparent);
  ASSERT_FALSE(Difference(blank, Grab(&grid)).isEmpty());
  EXPECT_TRUE(Difference(inParts(), Grab(&grid)).isEmpty());
  grid.SetCell(3, QStringLiteral("欧阳娜娜"), QStringLiteral("技术部"));
  EXPECT_TRUE(Difference(inParts(), Grab(&grid)).isEmpty());
  grid.SetSelected(7);
  EXPECT_TRUE(Difference(inParts(), Grab(&grid)).isEmpty());
}

TEST(StageGridTest, CellAtFindsTheCellUnderAPoint) {
  GridOnStage stage(QSize(1024, 768), 17);
  StageGrid& grid = *stage.Grid;
  for (int i = 0; i < 17; ++i) {
    const QRect cell = grid.CellRect(i);
    EXPECT_EQ(grid.CellAt(cell.center()), i);
    EXPECT_EQ(grid.CellAt(cell.topLeft()), i);
    EXPECT_EQ(grid.CellAt(cell.bottomRight()), i);
  }
  EXPECT_EQ(grid.CellAt(QPoint(512, 20)), -1);  // the plaque
  EXPECT_EQ(grid.CellAt(QPoint(1, 767)), -1);   // the corner
  EXPECT_EQ(grid.CellAt(QPoint(-5, -5)), -1);
}

TEST(StageGridTest, ANewCountEmptiesTheCellsAndClearsTheSelection) {
  GridOnStage stage(QSize(1920, 1080), 10);
  StageGrid& grid = *stage.Grid;
  grid.SetCell(2, kThreeCharacters, kRemark);
  grid.SetSelected(2);
  grid.SetCount(25);
  EXPECT_EQ(grid.Count(), 25);
  EXPECT_EQ(grid.Selected(), -1);
  EXPECT_TRUE(grid.Name(2).isEmpty());
  EXPECT_TRUE(grid.NameInk(2).isEmpty());
}

TEST(StageGridTest, CellsShareOneStoreOfGlyphs) {
  auto glyphs = std::make_shared<GlyphStore>();
  QWidget stage;
  stage.resize(1920, 1080);
  auto* grid = new StageGrid(&stage, glyphs);
  grid->setGeometry(stage.rect());
  auto* label = new StageLabel(&stage, FontOf(QStringLiteral("华文行楷"), 173), Qt::yellow,
                               StageLabel::TooWide::Shrink, glyphs);
  label->setGeometry(LayoutForScreen(stage.size()).Name);
  stage.show();
  QApplication::processEvents();
  grid->SetCount(50);
  for (int i = 0; i < 50; ++i) grid->SetCell(i, kThreeCharacters, kRemark);
  const qsizetype oneName = glyphs->Bytes();
  EXPECT_GT(oneName, 0);
  // The same three characters in fifty cells are three glyphs, not a hundred and fifty.
  GridOnStage alone(QSize(1920, 1080), 50);
  alone.Grid->SetCell(0, kThreeCharacters, kRemark);
  EXPECT_EQ(alone.Grid->Glyphs().Bytes(), oneName);
  label->SetText(kThreeCharacters);
  EXPECT_GT(label->GlyphBytes(), oneName);  // the label's bigger glyphs, in the same store
  EXPECT_EQ(label->GlyphBytes(), glyphs->Bytes());
}

// The plaque says who takes part as the draw reads the rule: a TAB or an ideographic space
// separates words, and the full-width minus keeps out as '-' does.
TEST(StagePlaqueTest, TheNoteSaysWhoTakesPartAsTheDrawReadsTheRule) {
  const struct {
    const char* Rule;
    const char* Note;
  } cases[] = {
      {"", ""},
      {" \u3000", ""},
      {"-", ""},
      {"技术部 市场部", "参与范围：技术部、市场部"},
      {"技术部\t市场部\u3000IT", "参与范围：技术部、市场部、IT"},
      {"-总经办", "参与范围：除 总经办 外"},
      {"\uFF0D总经办", "参与范围：除 总经办 外"},
      {"\uFF0D总经办\u3000-董事会", "参与范围：除 总经办、董事会 外"},
      {"技术部 \uFF0D实习", "参与范围：技术部（不含 实习）"},
      {"<b>R&D</b>", "参与范围：<b>R&D</b>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rule);
    EXPECT_EQ(EligibilityNote(c.Rule), QString::fromUtf8(c.Note));
  }
}

TEST(StagePlaqueTest, LinesStandInOrderInsideThePlaque) {
  QWidget stage;
  const QSize screen(1920, 1080);
  stage.resize(screen);
  auto* plaque = new StagePlaque(&stage);
  plaque->setGeometry(PlaqueBandFor(screen));
  stage.show();
  QApplication::processEvents();
  plaque->SetTitle(QStringLiteral("三等奖"));
  plaque->SetProgress(QStringLiteral("第 2 批 · 20 / 30"));
  plaque->SetNote(QStringLiteral("参与范围：技术部 市场部"));
  EXPECT_EQ(plaque->Title(), QStringLiteral("三等奖"));
  EXPECT_EQ(plaque->Progress(), QStringLiteral("第 2 批 · 20 / 30"));
  EXPECT_EQ(plaque->Note(), QStringLiteral("参与范围：技术部 市场部"));
  const QRect all = plaque->PlaqueRect();
  ASSERT_FALSE(all.isEmpty());
  EXPECT_TRUE(plaque->rect().contains(all));
  EXPECT_TRUE(all.contains(plaque->TitleRect()));
  EXPECT_TRUE(all.contains(plaque->ProgressRect()));
  EXPECT_TRUE(all.contains(plaque->NoteRect()));
  EXPECT_LE(plaque->TitleRect().bottom(), plaque->ProgressRect().top());
  EXPECT_LE(plaque->ProgressRect().bottom(), plaque->NoteRect().top());
  EXPECT_GT(plaque->TitlePixelSize(), plaque->ProgressPixelSize());
  EXPECT_GT(plaque->ProgressPixelSize(), plaque->NotePixelSize());
  EXPECT_NEAR(all.center().x(), plaque->width() / 2, 1);

  // Without a note the plaque is shorter, and has no third line.
  plaque->SetNote(QString());
  EXPECT_TRUE(plaque->NoteRect().isEmpty());
  EXPECT_LT(plaque->PlaqueRect().height(), all.height());
  EXPECT_EQ(plaque->PlaqueRect().top(), all.top());
}

TEST(StagePlaqueTest, ALongTitleShrinksToStandInTheBand) {
  QWidget stage;
  const QSize screen(1024, 768);
  stage.resize(screen);
  auto* plaque = new StagePlaque(&stage);
  plaque->setGeometry(PlaqueBandFor(screen));
  stage.show();
  QApplication::processEvents();
  plaque->SetTitle(QStringLiteral("三等奖"));
  const int usual = plaque->TitlePixelSize();
  plaque->SetTitle(QStringLiteral("董事长特别贡献奖暨年度优秀员工大奖"));
  EXPECT_LT(plaque->TitlePixelSize(), usual);
  EXPECT_TRUE(plaque->rect().contains(plaque->PlaqueRect()));
  EXPECT_TRUE(plaque->PlaqueRect().contains(plaque->TitleRect()));
}

TEST(StagePlaqueTest, ThePlaqueIsOpaqueUnderItsTextAndNothingWithoutText) {
  QWidget stage;
  const QSize screen(1920, 1080);
  stage.resize(screen);
  auto* plaque = new StagePlaque(&stage);
  plaque->setGeometry(PlaqueBandFor(screen));
  stage.show();
  QApplication::processEvents();
  auto opaqueShare = [&](const QRect& area) {
    const QImage image = Grab(plaque);
    const qreal ratio = image.devicePixelRatio();
    int opaque = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x, ++all)
        if (qAlpha(image.pixel(QPoint(x, y) * ratio)) == 255) ++opaque;
    return all ? double(opaque) / all : 0.0;
  };
  EXPECT_EQ(opaqueShare(plaque->rect()), 0.0);
  plaque->SetTitle(QStringLiteral("特等奖"));
  plaque->SetProgress(QStringLiteral("第 1 批 · 1 / 1"));
  // Text on a plaque of its own reads over any picture: nothing shows through under it.
  EXPECT_EQ(opaqueShare(plaque->TitleRect()), 1.0);
  EXPECT_EQ(opaqueShare(plaque->ProgressRect()), 1.0);
}

}  // namespace
}  // namespace tovrani
