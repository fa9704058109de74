#include "ui/stage/StagePicture.h"

#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>

#include "platform/Application.h"
#include "platform/PictureLoader.h"
#include "platform/SystemInfo.h"

namespace tovrani {

StagePicture::StagePicture(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void StagePicture::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  builtIn_.clear();
  scaled_ = QPixmap();
  update();
}

void StagePicture::SetBuiltInPicture(const QString& resource, QSize stage) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) return;
  SetPicture(
      LoadPictureData(file.readAll(), QFileInfo(resource).fileName(), stage * devicePixelRatioF()));
  builtIn_ = resource;
}

void StagePicture::LoadFromFile(const QString& file, QSize stage) {
  // Decoded for the screen's own pixels: at a scale factor of 2 that is twice its size.
  SetPicture(LoadPicture(file, (stage.isEmpty() ? ScreenSize(this) : stage) * devicePixelRatioF()));
}

void StagePicture::PrepareScaled() {
  if (picture_.isNull() || size().isEmpty()) return;
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (scaled_.size() == pixels && scaled_.devicePixelRatio() == ratio) return;
  scaled_ =
      QPixmap::fromImage(picture_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32));
  scaled_.setDevicePixelRatio(ratio);
}

qreal StagePicture::LightnessUnder(QRect part) const {
  if (picture_.isNull() || width() <= 0 || height() <= 0) return 0;
  // In the picture's own pixels; a grid of samples is enough for a mean, and costs the
  // same for a picture of any size.
  const qreal sx = qreal(picture_.width()) / width(), sy = qreal(picture_.height()) / height();
  const QRect at =
      QRectF(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy).toAlignedRect() &
      picture_.rect();
  if (at.isEmpty()) return 0;
  constexpr int kSamples = 48;
  qreal sum = 0;
  int n = 0;
  for (int j = 0; j < kSamples; ++j) {
    const int y = at.top() + (at.height() - 1) * j / (kSamples - 1);
    for (int i = 0; i < kSamples; ++i) {
      const QRgb p = picture_.pixel(at.left() + (at.width() - 1) * i / (kSamples - 1), y);
      sum += 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
      ++n;
    }
  }
  return sum / n / 255.0;
}

void StagePicture::paintEvent(QPaintEvent* event) {
  GuardedLater([&] {
    QPainter painter(this);
    PrepareScaled();
    if (scaled_.isNull()) {
      painter.fillRect(event->rect(), palette().color(QPalette::Button));
      return;
    }
    // Only the parts asked for: while the winner is celebrated, those are many small ones.
    const qreal ratio = scaled_.devicePixelRatio();
    for (const QRect& part : event->region()) {
      painter.drawPixmap(QRectF(part), scaled_,
                         QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    }
  });
}

}  // namespace tovrani
