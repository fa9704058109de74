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
