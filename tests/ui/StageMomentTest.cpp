// The winner's moment composed over the stage's picture, as on a large screen, against the
// same moment drawn straight; run at scale factors 1, 1.5 and 2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/stage/StageCelebration.h"
#include "ui/stage/StagePicture.h"

namespace tovrani {
namespace {

// Composed once a frame over the picture and copied from there, the moment looks as drawn
// straight over the picture in every repaint, frame by frame, also after a moment cut
// short; what the screen keeps between repaints is what a whole repaint shows (nothing is
// left where pieces were); once over, the stage is the picture alone again.
TEST(StageCelebrationTest, TheMomentComposedOverThePictureLooksAsDrawnStraight) {
  QWidget stage;
  stage.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // A screen large enough to compose, at the scale factor the tests run at (1, 1.5 or 2).
  const qreal ratio = qApp->devicePixelRatio();
  stage.resize((QSizeF(3200, 1800) / ratio).toSize());
  auto* picture = new StagePicture(&stage);
  QImage art(64, 36, QImage::Format_RGB32);
  for (int y = 0; y < art.height(); ++y)
    for (int x = 0; x < art.width(); ++x) art.setPixel(x, y, qRgb(x * 4, y * 7, (x ^ y) * 8));
  picture->SetPicture(art);
  picture->setGeometry(stage.rect());
  stage.show();
  picture->PrepareScaled();
  QApplication::processEvents();
  auto whole = [&] { return stage.grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const QImage bare = whole();
  auto frames = [&](int fixedTile) {
    // A moment of its own each time: each moment's pieces follow from how many came before.
    std::unique_ptr<StageCelebration> moment(new StageCelebration(&stage));
    moment->SetPicture(picture);
    moment->setGeometry(stage.rect());
    moment->show();
    moment->SetFixedTileForBaseline(fixedTile);
    std::vector<QImage> shown;
    auto play = [&](qint64 from, qint64 until) {
      moment->Start(from);
      for (qint64 at = from; at <= until; at += 100) {
        SCOPED_TRACE(::testing::Message() << at << " ms");
        moment->Advance(at);
        QCoreApplication::sendPostedEvents(&stage, QEvent::UpdateRequest);
        shown.push_back(whole());
        // What the screen holds after the repaint of just where pieces were and are: the
        // window's backing store, an image at the screen's pixels on this platform.
        QPaintDevice* const screen = stage.backingStore()->paintDevice();
        ASSERT_EQ(screen->devType(), QInternal::Image);
        QImage kept = static_cast<QImage*>(screen)->convertToFormat(QImage::Format_RGB32);
        kept.setDevicePixelRatio(shown.back().devicePixelRatio());
        EXPECT_EQ(kept, shown.back());
      }
    };
    play(0, 700);  // cut short by the next moment
    play(1000, 1000 + StageCelebration::kLengthMs + 100);
    EXPECT_FALSE(moment->Playing());
    return shown;
  };
  const std::vector<QImage> composed = frames(0);
  const std::vector<QImage> straight = frames(16);
  ASSERT_EQ(composed.size(), straight.size());
  int differ = 0;
  for (std::size_t i = 0; i < composed.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    ASSERT_EQ(composed[i], straight[i]);
    if (composed[i] != bare) ++differ;
  }
  EXPECT_GT(differ, 10);
  EXPECT_EQ(composed.back(), bare);
}

}  // namespace
}  // namespace tovrani
