// The winner's moment on the stage: sparks and confetti for a moment after each stop.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QWidget>
#include <vector>

class QPainter;
class QResizeEvent;

namespace tovrani {

class StagePicture;

// The winner's moment: bursts of sparks and gold confetti falling over the picture for a
// moment after a stop, behind the labels, so the name stays whole. Moved on by the stage's
// clock; only where pieces were or are is repainted, which keeps it cheap at any size. On a
// large screen each frame is composed once, with the picture under it, into an image that
// the repaints copy: the picture then needs no repaint of its own while the moment plays.
class StageCelebration : public QWidget {
 public:
  explicit StageCelebration(QWidget* parent);
  static constexpr qint64 kLengthMs = 1500;
  // The picture under the moment, which it composes itself over on a large screen.
  void SetPicture(const StagePicture* picture) { picture_ = picture; }
  // Starts a new moment at `now` (milliseconds on the stage's clock). Every moment has its
  // own fixed seed, so the same draw looks the same every time.
  void Start(qint64 now);
  void Stop();
  bool Playing() const { return playing_; }
  // Moves every piece to `now`; ends the moment once it is over.
  void Advance(qint64 now);
  // The benchmark's baseline: tiles of a fixed size at every screen size, as before they
  // grew with the screen, and the pieces drawn straight onto the stage in every repaint, as
  // before a frame was composed once over the picture (0: as the stage has them).
  void SetFixedTileForBaseline(int pixels);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Piece {
    float X, Y;         // where it starts, in pixels
    float VelocityX;    // pixels per second
    float VelocityY;    // pixels per second, downwards
    float Gravity;      // pixels per second², downwards
    float Sway, Phase;  // a side to side flutter, in pixels, and where it starts
    float Turn, Spin;   // its angle, in radians, and how fast it flips over
    float Size;         // the long side, or a spark's radius, in pixels
    float Born, Life;   // when it appears and how long it lasts, in seconds
    QRgb Colour;
    bool Spark;  // a spark of a burst, otherwise a piece of confetti
  };
  QPointF PositionOf(const Piece& piece, float t) const;
  // The four corners of a flake at `t`, or of a spark's trail; false when a spark has none.
  bool OutlineOf(const Piece& piece, float t, QPointF (&corners)[4]) const;
  QRect ExtentOf(const Piece& piece, float t) const;
  // The parts of the layer that the pieces cover at `t`, in tiles, added to `tiles`.
  void MarkTiles(float t, std::vector<bool>& tiles) const;
  // The tiles as runs along each row, in the layer's pixels.
  std::vector<QRect> RunsOf(const std::vector<bool>& tiles) const;
  void UpdateTiles(const std::vector<bool>& tiles);
  int Tile() const;
  void PaintPieces(QPainter& painter, float t) const;
  // Draws each spark's head into an image of its own, for the moment's pieces.
  void MakeHeads();
  // Whether this moment is composed over the picture (its image ready), rather than drawn
  // straight in each repaint.
  bool PrepareComposition();
  // Puts the picture back in the image where `cleared` is (where the last frame's pieces
  // were) and draws the pieces at shownAt_ over it.
  void RenderFrame(const std::vector<QRect>& cleared);
  // Goes back to being see-through, the picture showing itself.
  void LeaveComposition();

  std::vector<Piece> pieces_;
  bool smoothTrails_ = true;
  std::vector<QImage> heads_;  // each spark's head, beside its piece (none for confetti)
  bool playing_ = false;
  qint64 started_ = 0;
  float shownAt_ = 0;  // seconds into the moment of the last repaint asked for
  int moments_ = 0;
  int fixedTile_ = 0;
  const StagePicture* picture_ = nullptr;
  bool composed_ = false;
  // The picture's own image at the screen's pixels, while a moment is composed over it.
  QImage backdrop_;
  // The picture with the pieces at shownAt_ over it. Kept from moment to moment (the
  // picture alone between them, layerClean_) and put back only where the pieces were,
  // rather than a screen's worth of pixels copied again each time.
  QImage layer_;
  qint64 layerBackdrop_ = 0;  // the picture's image it was made from, by its cache key
  bool layerClean_ = false;
};

}  // namespace tovrani
