// The winner's moment on the stage: sparks and confetti for a moment after each stop.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QWidget>
#include <vector>

class QPainter;

namespace tovrani {

// The winner's moment: bursts of sparks and gold confetti falling over the picture for a
// moment after a stop, behind the labels, so the name stays whole. Moved on by the stage's
// clock; only where pieces were or are is repainted, which keeps it cheap at any size. Each
// frame's pieces are drawn once into an image of the layer, and a repaint copies from it.
class StageCelebration : public QWidget {
 public:
  explicit StageCelebration(QWidget* parent);
  static constexpr qint64 kLengthMs = 1500;
  // Starts a new moment at `now` (milliseconds on the stage's clock). Every moment has its
  // own fixed seed, so the same draw looks the same every time.
  void Start(qint64 now);
  void Stop();
  bool Playing() const { return playing_; }
  // Moves every piece to `now`; ends the moment once it is over.
  void Advance(qint64 now);
  // The benchmark's baseline: tiles of a fixed size at every screen size, as before they
  // grew with the screen, and the pieces drawn straight onto the stage in every repaint, as
  // before they were drawn once into the layer's image (0: as the stage has them).
  void SetFixedTileForBaseline(int pixels);

 protected:
  void paintEvent(QPaintEvent* event) override;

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
  QRect ExtentOf(const Piece& piece, float t) const;
  // The parts of the layer that the pieces cover at `t`, in tiles, added to `tiles`.
  void MarkTiles(float t, std::vector<bool>& tiles) const;
  // The tiles as runs along each row, in the layer's pixels.
  std::vector<QRect> RunsOf(const std::vector<bool>& tiles) const;
  void UpdateTiles(const std::vector<bool>& tiles);
  int Tile() const;
  void PaintPieces(QPainter& painter, float t) const;
  // Whether the pieces are drawn into the layer's image, or straight in each repaint.
  bool ThroughImage() const;
  // Clears `cleared` (where the last frame's pieces were) in the layer's image and draws the
  // pieces at shownAt_ into it; clears all of it when what it held is not known.
  void RenderLayer(const std::vector<QRect>& cleared);

  std::vector<Piece> pieces_;
  bool playing_ = false;
  qint64 started_ = 0;
  float shownAt_ = 0;  // seconds into the moment of the last repaint asked for
  int moments_ = 0;
  int fixedTile_ = 0;
  // The pieces at shownAt_, in device pixels. Kept from moment to moment and cleared only
  // where the pieces were, rather than a screen's worth of pixels made again each time.
  QImage layer_;
  bool layerCurrent_ = false;
  std::vector<bool> shownTiles_;  // the tiles the pieces at shownAt_ cover  // the image holds the
                                  // pieces at shownAt_, and nothing else
};

}  // namespace tovrani
