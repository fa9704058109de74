// The stage at a scale factor of 2 (QT_SCALE_FACTOR=2, set by the test's environment), as on
// a 4K screen at 200%: the names and the picture are drawn at the screen's own pixels, as
// sharp as on a screen of twice the size at 100%.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <optional>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "platform/Fonts.h"
#include "platform/SystemInfo.h"
#include "ui/stage/StageLayout.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

struct InkFacts {
  int Left = -1, Right = -1;
  int Partial = 0;  // pixels only partly covered: the antialiased edge
  int Solid = 0;
};

InkFacts FactsOf(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  InkFacts facts;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const int alpha = qAlpha(row[x]);
      if (alpha == 0) continue;
      if (facts.Left < 0 || x < facts.Left) facts.Left = x;
      facts.Right = std::max(facts.Right, x);
      ++(alpha == 255 ? facts.Solid : facts.Partial);
    }
  }
  return facts;
}

// The name as Qt draws it at twice the size into plain pixels: what a sharp name looks like.
InkFacts ReferenceFacts(const QString& text, int pixelSize) {
  QImage image(2400, 2 * 182, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setFont(FontOf(QStringLiteral("华文行楷"), pixelSize));
  painter.setPen(QColor(0xFF, 0xFF, 0x00));
  painter.drawText(QPointF(100, 2 * 140), text);
  painter.end();
  return FactsOf(image);
}

class ScaledStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScreenSizeForTests(QSize(1024, 768));
    pool_.Entries = {{"林晓明", "市场部"}};
    pool_.Drawn.assign(1, false);
    stage_.emplace(pool_, engine_, evening_);
    stage_->show();
    QApplication::processEvents();
    ASSERT_EQ(stage_->devicePixelRatioF(), 2.0) << "to be run with QT_SCALE_FACTOR=2";
  }
  void TearDown() override {
    stage_.reset();
    SetScreenSizeForTests(std::nullopt);
  }

  EntryPool pool_;
  DrawEngine engine_{pool_, 0};
  Evening evening_;
  std::optional<StageWindow> stage_;
};

TEST_F(ScaledStageTest, NamesAreRenderedAtTheScreensOwnPixels) {
  const QString name = QStringLiteral("林晓明");
  stage_->NameLabel->SetText(name);
  const QImage shown = stage_->NameLabel->grab().toImage();
  ASSERT_EQ(shown.size(), stage_->NameLabel->size() * 2);
  const InkFacts facts = FactsOf(shown);
  const InkFacts sharp = ReferenceFacts(name, 2 * 173);
  ASSERT_GT(sharp.Partial, 0);
  // As wide as the name at twice the size, and with as thin an antialiased edge: a name
  // rendered at 173 pixels and enlarged would have an edge about twice as wide.
  EXPECT_NEAR(facts.Right - facts.Left, sharp.Right - sharp.Left, 6);
  EXPECT_NEAR(facts.Partial, sharp.Partial, sharp.Partial / 5);
  EXPECT_NEAR(facts.Solid, sharp.Solid, sharp.Solid / 20);
}

TEST_F(ScaledStageTest, ThePictureIsScaledToTheScreensOwnPixels) {
  const QImage shown = stage_->Picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(2048, 1536));
  const QImage sharp =
      stage_->Picture->Picture()
          .scaled(QSize(2048, 1536), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, sharp);
}

}  // namespace
}  // namespace tovrani
