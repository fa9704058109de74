// The stage's picture: a built-in one chosen for the screen's shape, or the organiser's own,
// stretched over the whole stage at the screen's device pixels.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

namespace tovrani {

// The stage's picture, stretched over its whole area at the screen's device pixels; scaled
// once per size, never per tick.
class StagePicture : public QWidget {
 public:
  explicit StagePicture(QWidget* parent);
  // A picture of the organiser's own, or none.
  void SetPicture(QImage picture);
  // One of the built-in pictures, by its resource name, decoded for a stage of that size.
  void SetBuiltInPicture(const QString& resource, QSize stage);
  // The resource name of the built-in picture shown; empty for the organiser's own.
  QString BuiltIn() const { return builtIn_; }
  // Loads a picture file (.bmp, .jpg, .jpeg) for a stage of the given size (none: the
  // size of the screen the picture stands on); throws PictureError.
  void LoadFromFile(const QString& file, QSize stage = {});
  bool HasPicture() const { return !picture_.isNull(); }
  const QImage& Picture() const { return picture_; }
  // Makes the scaled copy for the current size now, so no paint has to.
  void PrepareScaled();
  // The scaled copy as it is painted (the screen's pixels, without alpha), or none yet.
  QImage Scaled() const { return scaled_.toImage(); }
  // How light the picture is under `part` (the stage's pixels), 0 (black) to 1 (white): the
  // mean luminance of a sample of its pixels, so that text over it can be given a band
  // where yellow letters would not stand out.
  qreal LightnessUnder(QRect part) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QString builtIn_;
  QPixmap scaled_;
};

}  // namespace tovrani
