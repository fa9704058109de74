#include "ui/stage/StageCelebration.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "platform/Application.h"
#include "ui/stage/StagePicture.h"

namespace tovrani {

namespace {

// The moment's pieces are placed by their own seed and a conversion of our own, so that
// the same draw looks the same on every system (the standard distributions are not).
class MomentRandom {
 public:
  explicit MomentRandom(std::uint32_t seed) : engine_(seed) {}
  float Uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(engine_() / 4294967296.0);
  }
  template <typename T, std::size_t N>
  const T& Pick(const T (&list)[N]) {
    return list[engine_() % N];
  }

 private:
  std::mt19937 engine_;
};

constexpr std::uint32_t kMomentSeed = 0x51A9E000u;
constexpr int kConfetti = 130;
constexpr int kBursts = 4;
constexpr int kSparksPerBurst = 34;
constexpr float kFadeSeconds = 0.35f;   // the last part of the moment, as everything fades
constexpr float kTrailSeconds = 0.06f;  // a spark's trail: where it was this long ago
// The layer is repainted in tiles of this many pixels on a 1080-row screen, and in tiles as
// much larger as the pieces are on a larger one: at 4K, tiles of 16 pixels made a region of
// four times as many rectangles for the same pixels, and working through the rectangles
// (the region arithmetic, and every layer's clip of that many) cost more than the pixels.
constexpr int kTile = 16;
// Up to this many rows of device pixels the pieces are drawn straight in each repaint: their
// sparks are small enough that the raster engine keeps them on this thread, and composing
// cost more than it saved (a moment over fifty names at 1920x1080: 4.5% of one core
// composed, 3 to 4% straight; at 3840x2160 composed, 8.7%, where straight it was 10%).
constexpr int kStraightRows = 1620;

}  // namespace

StageCelebration::StageCelebration(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // Always there and mostly empty: showing or hiding a layer over the whole screen would
  // repaint all of it, twice a moment.
}

void StageCelebration::Start(qint64 now) {
  Stop();
  MomentRandom random(kMomentSeed + static_cast<std::uint32_t>(moments_++));
  const float w = static_cast<float>(width()), h = static_cast<float>(height());
  const float scale = h / 1080.0f;  // sizes as on a 1080-row screen
  const QRgb gold[] = {0xFFFFD24A, 0xFFFFF0A8, 0xFFF0A020, 0xFFFFC830, 0xFFE8283A, 0xFFFF78B4};
  pieces_.clear();
  pieces_.reserve(kConfetti + kBursts * kSparksPerBurst);
  // Gold confetti, with some red and pink, falling in from above the screen.
  for (int i = 0; i < kConfetti; ++i) {
    Piece p{};
    p.X = random.Uniform(0, w);
    p.Y = random.Uniform(-0.45f, 0.2f) * h;  // some already in sight as the moment opens
    p.VelocityX = random.Uniform(-40, 40) * scale;
    p.VelocityY = random.Uniform(0.45f, 0.75f) * h;
    p.Gravity = 0.25f * h;
    p.Sway = random.Uniform(8, 22) * scale;
    p.Phase = random.Uniform(0, 6.283f);
    p.Turn = random.Uniform(0, 3.1416f);
    p.Spin = random.Uniform(7, 15);
    p.Size = random.Uniform(18, 30) * scale;
    p.Born = random.Uniform(0, 0.3f);
    p.Life = kLengthMs / 1000.0f;
    p.Colour = i % 5 < 3 ? gold[i % 4] : random.Pick(gold);
    pieces_.push_back(p);
  }
  // Bursts of sparks in the sky above the name, one after another.
  const QPointF centres[kBursts] = {{0.3, 0.22}, {0.7, 0.18}, {0.5, 0.1}, {0.16, 0.12}};
  const QRgb tints[kBursts] = {0xFFFFD24A, 0xFFFF5A8C, 0xFFFFC830, 0xFFFF6A3C};
  for (int b = 0; b < kBursts; ++b) {
    const QRgb tint = tints[b];
    for (int i = 0; i < kSparksPerBurst; ++i) {
      Piece p{};
      const float angle = (i + random.Uniform(-0.3f, 0.3f)) * 6.2832f / kSparksPerBurst;
      const float speed = random.Uniform(420, 560) * scale;
      p.X = static_cast<float>(centres[b].x()) * w;
      p.Y = static_cast<float>(centres[b].y()) * h;
      p.VelocityX = speed * std::cos(angle);
      p.VelocityY = speed * std::sin(angle);
      p.Gravity = 220 * scale;
      p.Size = random.Uniform(4.5f, 6.0f) * scale;
      p.Born = b * 0.2f;
      p.Life = random.Uniform(0.8f, 1.0f);
      p.Colour = i % 3 == 0 ? 0xFFFFF6D8 : tint;
      p.Spark = true;
      pieces_.push_back(p);
    }
  }
  MakeHeads();
  // A trail's edges are smoothed on screens of up to 1620 rows. On a larger one their steps
  // are too fine to see on a streak that moves, and smoothing them was most of the drawing
  // of a frame (the flakes need none at any size; the heads are smooth images).
  smoothTrails_ = height() * devicePixelRatioF() <= kStraightRows;
  started_ = now;
  shownAt_ = 0;
  playing_ = true;
  if (PrepareComposition()) {
    // Over the picture it hides, so the picture's own repaints are not needed under it.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    RenderFrame({});
  }
}

void StageCelebration::MakeHeads() {
  // A round, smooth head is the dearest thing a spark has to draw: drawn once a moment into
  // an image of its own, each frame only copies it.
  const qreal ratio = devicePixelRatioF();
  heads_.assign(pieces_.size(), QImage());
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const Piece& p = pieces_[i];
    if (!p.Spark) continue;
    const int side = static_cast<int>(std::ceil(2 * p.Size * ratio)) + 2;
    QImage head(side, side, QImage::Format_ARGB32_Premultiplied);
    if (head.isNull()) continue;
    head.fill(Qt::transparent);
    head.setDevicePixelRatio(ratio);
    QPainter painter(&head);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(p.Colour).lighter(115));
    const qreal centre = side / ratio / 2;
    painter.drawEllipse(QPointF(centre, centre), p.Size, p.Size);
    painter.end();
    heads_[i] = std::move(head);
  }
}

void StageCelebration::Stop() {
  if (!playing_) return;
  std::vector<bool> tiles;
  MarkTiles(shownAt_, tiles);
  playing_ = false;
  pieces_.clear();
  heads_.clear();
  RenderFrame(RunsOf(tiles));  // the picture alone again in the image, for the next moment
  LeaveComposition();
  UpdateTiles(tiles);  // where the last pieces were
}

void StageCelebration::SetFixedTileForBaseline(int pixels) { fixedTile_ = pixels; }

void StageCelebration::Advance(qint64 now) {
  if (!playing_) return;
  const float t = static_cast<float>(now - started_) / 1000.0f;
  if (t >= kLengthMs / 1000.0f) {
    Stop();
    return;
  }
  std::vector<bool> tiles;
  MarkTiles(shownAt_, tiles);
  const std::vector<QRect> was = RunsOf(tiles);
  shownAt_ = std::max(t, 0.0f);
  RenderFrame(was);
  MarkTiles(shownAt_, tiles);
  UpdateTiles(tiles);
}

QPointF StageCelebration::PositionOf(const Piece& p, float t) const {
  const float age = t - p.Born;
  float x = p.X + p.VelocityX * age;
  const float y = p.Y + p.VelocityY * age + 0.5f * p.Gravity * age * age;
  if (p.Spark) {
    // Sparks slow down as they spread, as a real burst does.
    x = p.X + p.VelocityX * (1 - std::exp(-2.2f * age)) / 2.2f;
    return {x,
            p.Y + p.VelocityY * (1 - std::exp(-2.2f * age)) / 2.2f + 0.5f * p.Gravity * age * age};
  }
  return {x + p.Sway * std::sin(p.Phase + 0.5f * p.Spin * age), y};
}

bool StageCelebration::OutlineOf(const Piece& p, float t, QPointF (&corners)[4]) const {
  const float age = t - p.Born;
  const QPointF at = PositionOf(p, t);
  if (p.Spark) {
    // A trail narrowing to where the spark was a moment ago.
    const QPointF was = PositionOf(p, std::max(p.Born, t - kTrailSeconds));
    const QPointF along = at - was;
    const qreal length = std::hypot(along.x(), along.y());
    if (length <= 0.5) return false;
    const QPointF across = QPointF(-along.y(), along.x()) / length * (0.45 * p.Size);
    corners[0] = at + across;
    corners[1] = at - across;
    corners[2] = was - across * 0.3;
    corners[3] = was + across * 0.3;
    return true;
  }
  // A flake of foil turning over as it falls: narrower edge-on.
  const float facing = std::abs(std::cos(p.Phase + p.Spin * age));
  const float along = p.Size * 0.5f, across = p.Size * 0.22f * std::max(facing, 0.15f);
  const float angle = p.Turn + 0.8f * std::sin(p.Phase + 0.35f * p.Spin * age);
  const QPointF u(std::cos(angle) * along, std::sin(angle) * along);
  const QPointF v(-std::sin(angle) * across, std::cos(angle) * across);
  corners[0] = at + u + v;
  corners[1] = at + u - v;
  corners[2] = at - u - v;
  corners[3] = at - u + v;
  return true;
}

QRect StageCelebration::ExtentOf(const Piece& p, float t) const {
  const float age = t - p.Born;
  if (age < 0 || age > p.Life) return {};
  // What is drawn, and a pixel or two for the edges' smoothing and rounding: a box around
  // the whole reach of a flake would repaint half as much again of a 4K screen every frame.
  QRectF extent;
  if (p.Spark) {
    const float head = p.Size + 1;
    extent = QRectF(PositionOf(p, t) - QPointF(head, head), QSizeF(2 * head, 2 * head));
  }
  QPointF corners[4];
  if (OutlineOf(p, t, corners)) {
    const auto [left, right] =
        std::minmax({corners[0].x(), corners[1].x(), corners[2].x(), corners[3].x()});
    const auto [top, bottom] =
        std::minmax({corners[0].y(), corners[1].y(), corners[2].y(), corners[3].y()});
    extent |= QRectF(QPointF(left, top), QPointF(right, bottom));
  }
  return extent.adjusted(-2, -2, 2, 2).toAlignedRect() & rect();
}

int StageCelebration::Tile() const {
  if (fixedTile_ > 0) return fixedTile_;
  return std::max(kTile, static_cast<int>(std::lround(kTile * height() / 1080.0)));
}

void StageCelebration::MarkTiles(float t, std::vector<bool>& tiles) const {
  const int tile = Tile();
  const int columns = (width() + tile - 1) / tile, rows = (height() + tile - 1) / tile;
  tiles.resize(static_cast<std::size_t>(columns) * rows);
  for (const Piece& p : pieces_) {
    const QRect extent = ExtentOf(p, t);
    if (extent.isEmpty()) continue;
    for (int row = extent.top() / tile; row <= extent.bottom() / tile; ++row)
      for (int column = extent.left() / tile; column <= extent.right() / tile; ++column)
        tiles[static_cast<std::size_t>(row) * columns + column] = true;
  }
}

std::vector<QRect> StageCelebration::RunsOf(const std::vector<bool>& tiles) const {
  // Runs of tiles along each row, which is how QRegion keeps its rectangles anyway.
  const int tile = Tile();
  const int columns = (width() + tile - 1) / tile;
  std::vector<QRect> runs;
  if (columns == 0) return runs;
  for (std::size_t row = 0; row * columns < tiles.size(); ++row) {
    for (int column = 0; column < columns;) {
      if (!tiles[row * columns + column]) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < columns && tiles[row * columns + column]) ++column;
      runs.emplace_back(first * tile, static_cast<int>(row) * tile, (column - first) * tile, tile);
    }
  }
  return runs;
}

void StageCelebration::UpdateTiles(const std::vector<bool>& tiles) {
  const std::vector<QRect> runs = RunsOf(tiles);
  if (runs.empty()) return;
  QRegion region;
  region.setRects(runs.data(), static_cast<int>(runs.size()));
  update(region & rect());
}

void StageCelebration::PaintPieces(QPainter& painter, float t) const {
  painter.setPen(Qt::NoPen);
  const float fade = std::clamp((kLengthMs / 1000.0f - t) / kFadeSeconds, 0.0f, 1.0f);
  for (const Piece& p : pieces_) {
    const float age = t - p.Born;
    if (age < 0 || age > p.Life) continue;
    const QPointF at = PositionOf(p, t);
    QColor colour = QColor::fromRgb(p.Colour);
    if (p.Spark) {
      // A spark: a trail narrowing to where it was a moment ago, and its round head.
      const float alpha = fade * std::min(1.0f, 1.8f * (1 - age / p.Life));
      if (alpha <= 0) continue;
      colour.setAlphaF(alpha);
      QPointF trail[4];
      if (OutlineOf(p, t, trail)) {
        painter.setRenderHint(QPainter::Antialiasing, smoothTrails_);
        painter.setBrush(colour);
        painter.drawConvexPolygon(trail, 4);
        painter.setRenderHint(QPainter::Antialiasing, false);
      }
      const std::size_t index = static_cast<std::size_t>(&p - pieces_.data());
      if (index < heads_.size() && !heads_[index].isNull()) {
        const QImage& head = heads_[index];
        // On whole device pixels, where any painter puts an image anyway, but each its own way.
        const qreal ratio = head.devicePixelRatio();
        const QPointF corner = (at - QPointF(head.width(), head.height()) / ratio / 2) * ratio;
        painter.setOpacity(alpha);
        painter.drawImage(QPointF(std::round(corner.x()), std::round(corner.y())) / ratio, head);
        painter.setOpacity(1);
      } else {  // no memory for its image
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colour.lighter(115));
        painter.drawEllipse(at, p.Size, p.Size);
        painter.setRenderHint(QPainter::Antialiasing, false);
      }
      continue;
    }
    // A flake of foil, darker edge-on and bright when it faces the hall.
    const float facing = std::abs(std::cos(p.Phase + p.Spin * age));
    QPointF corners[4];
    OutlineOf(p, t, corners);
    colour = colour.darker(static_cast<int>(135 - 35 * facing));
    colour.setAlphaF(fade);
    painter.setBrush(colour);
    painter.drawConvexPolygon(corners, 4);
  }
}

bool StageCelebration::PrepareComposition() {
  composed_ = false;
  if (fixedTile_ > 0 || picture_ == nullptr || picture_->geometry() != geometry()) return false;
  const qreal ratio = devicePixelRatioF();
  if (height() * ratio <= kStraightRows) return false;
  const QImage backdrop = picture_->Scaled();
  if (backdrop.isNull() || backdrop.format() != QImage::Format_RGB32 ||
      backdrop.size() != (QSizeF(size()) * ratio).toSize() || backdrop.devicePixelRatio() != ratio)
    return false;
  if (!layerClean_ || layer_.isNull() || layerBackdrop_ != backdrop.cacheKey()) {
    layer_ = backdrop.copy();
    if (layer_.isNull()) return false;  // no memory for it: drawn straight in the repaints
    layer_.setDevicePixelRatio(ratio);
    layerBackdrop_ = backdrop.cacheKey();
  }
  backdrop_ = backdrop;
  composed_ = true;
  return true;
}

void StageCelebration::RenderFrame(const std::vector<QRect>& cleared) {
  if (!composed_) return;
  layerClean_ = false;
  const qreal ratio = layer_.devicePixelRatio();
  const auto render = [&] {
    // Where the last frame's pieces were, the picture again: row by row, straight from its
    // image (a painter's copy of hundreds of small parts cost more than the pieces).
    const uchar* const from = backdrop_.constBits();
    uchar* const to = layer_.bits();
    const qsizetype line = layer_.bytesPerLine();
    for (const QRect& part : cleared) {
      const QRect pixels =
          QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio).toAlignedRect() &
          layer_.rect();
      for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const qsizetype at = y * line + pixels.left() * 4;
        std::memcpy(to + at, from + at, static_cast<std::size_t>(pixels.width()) * 4);
      }
    }
    if (playing_) {
      QPainter painter(&layer_);
      PaintPieces(painter, shownAt_);
    }
  };
  // The raster engine hands a fill of many spans (an antialiased spark has hundreds) to the
  // global thread pool's threads in parts and waits for them, unless it already runs in one
  // of them. Drawn there, a frame costs one hand-off instead of hundreds, which at 4K cost
  // more than the pixels. With every thread of the pool busy the frame is drawn here.
  QSemaphore done;
  bool failed = false;
  const bool handed = QThreadPool::globalInstance()->tryStart([&] {
    try {
      render();
    } catch (...) {
      failed = true;
    }
    done.release();
  });
  if (handed) {
    done.acquire();
  } else {
    try {
      render();
    } catch (...) {
      failed = true;
    }
  }
  layerClean_ = !playing_ && !failed;
  if (failed) LeaveComposition();
}

void StageCelebration::LeaveComposition() {
  if (!composed_) return;
  composed_ = false;
  backdrop_ = QImage();
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  if (!layerClean_) {
    // What the image holds is not known: the picture shows itself again, everywhere.
    layer_ = QImage();
    update();
  }
}

void StageCelebration::resizeEvent(QResizeEvent* event) {
  // The composed image is of the old size: the rest of this moment is drawn straight.
  LeaveComposition();
  QWidget::resizeEvent(event);
}

void StageCelebration::paintEvent(QPaintEvent* event) {
  GuardedLater([&] {
    if (!playing_) return;
    QPainter painter(this);
    if (!composed_) {
      PaintPieces(painter, shownAt_);
      return;
    }
    // The picture and the pieces over it, copied part by part (one copy of the whole image
    // through a clip of many parts is handed to the raster engine's threads), each part on
    // whole pixels of the image: at a scale factor of 1.5 a part's edges fall between them,
    // and a copy from there would be a stretched one.
    const qreal ratio = layer_.devicePixelRatio();
    for (const QRect& asked : event->region()) {
      const QRect pixels =
          QRectF(QPointF(asked.topLeft()) * ratio, QSizeF(asked.size()) * ratio).toAlignedRect() &
          layer_.rect();
      if (pixels.isEmpty()) continue;
      painter.drawImage(QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio),
                        layer_, QRectF(pixels));
    }
  });
}

}  // namespace tovrani
