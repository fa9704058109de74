#include "ui/stage/StageLayout.h"

#include <algorithm>
#include <cmath>

namespace tovrani {
namespace {

constexpr int kNameHeight = 182;
constexpr int kHintWidth = 379;
constexpr int kHintHeight = 31;
constexpr int kRemarkHeight = 81;
constexpr int kPrizeHeight = 100;
const QString kBuiltInPicture = QStringLiteral(":/stage.jpg");           // 1024 x 768
const QString kBuiltInWidePicture = QStringLiteral(":/stage-16x9.jpg");  // 1920 x 1080

}  // namespace

StageLayout LayoutForScreen(QSize screen) {
  const int w = screen.width();
  const int h = screen.height();
  const int bandTop = 10 + kHintHeight;
  const int band = std::max(0, h / 2 - 150 - bandTop);
  const int prizeHeight = std::min(kPrizeHeight, band);
  return {QRect(0, h / 2 - 150, w, kNameHeight), QRect(w - 300, 10, kHintWidth, kHintHeight),
          QRect(0, h / 2 + 50, w, kRemarkHeight),
          QRect(0, bandTop + (band - prizeHeight) / 2, w, prizeHeight)};
}

QString BuiltInPictureFor(QSize screen) {
  if (screen.isEmpty()) return kBuiltInPicture;
  // Nearer by ratio, so that a 16:10 screen counts as wide and a 5:4 or 3:2 one as 4:3.
  const double shape = std::log(double(screen.width()) / screen.height());
  const double square = std::abs(shape - std::log(4.0 / 3.0));
  const double wide = std::abs(shape - std::log(16.0 / 9.0));
  return wide < square ? kBuiltInWidePicture : kBuiltInPicture;
}

int FittedPixelSize(int designed, qreal width, int room) {
  if (width <= room || width <= 0) return designed;
  const qreal margin = room * kFitMargin;
  const int fitted = static_cast<int>(std::floor(designed * (room - 2 * margin) / width));
  const int floor = static_cast<int>(std::ceil(designed * kReadableShare));
  return std::clamp(fitted, std::min(floor, designed), designed);
}

}  // namespace tovrani
