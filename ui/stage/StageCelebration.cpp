#include "ui/stage/StageCelebration.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "platform/Application.h"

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
// sparks are small enough that the raster engine keeps them on this thread, and the image
// cost more than it saved (a moment over fifty names at 1920x1080: 8% of one core through
// the image, 6% straight; at 3840x2160 through the image, half of what it cost straight).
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
  started_ = now;
  shownAt_ = 0;
  playing_ = true;
  RenderLayer({});
}

void StageCelebration::Stop() {
  if (!playing_) return;
  std::vector<bool> tiles;
  MarkTiles(shownAt_, tiles);
  playing_ = false;
  pieces_.clear();
  RenderLayer(RunsOf(tiles));
  UpdateTiles(tiles);  // where the last pieces were
}

bool StageCelebration::ThroughImage() const {
  return fixedTile_ == 0 && height() * devicePixelRatioF() > kStraightRows;
}

void StageCelebration::SetFixedTileForBaseline(int pixels) {
  fixedTile_ = pixels;
  layerCurrent_ = false;
}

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
  RenderLayer(was);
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

QRect StageCelebration::ExtentOf(const Piece& p, float t) const {
  const float age = t - p.Born;
  if (age < 0 || age > p.Life) return {};
  const QPointF at = PositionOf(p, t);
  const float reach = p.Spark ? p.Size + 2 : p.Size * 0.6f + 2;
  QRectF extent(at - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
  if (p.Spark)
    extent |= QRectF(PositionOf(p, std::max(p.Born, t - kTrailSeconds)), QSizeF(1, 1))
                  .adjusted(-reach, -reach, reach, reach);
  return extent.toAlignedRect() & rect();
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
      colour.setAlphaF(fade * std::min(1.0f, 1.8f * (1 - age / p.Life)));
      const QPointF was = PositionOf(p, std::max(p.Born, t - kTrailSeconds));
      painter.setRenderHint(QPainter::Antialiasing);  // round sparks; the flakes need none
      painter.setPen(QPen(colour, p.Size * 0.9, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(was, at);
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour.lighter(115));
      painter.drawEllipse(at, p.Size, p.Size);
      painter.setRenderHint(QPainter::Antialiasing, false);
      continue;
    }
    // A flake of foil turning over as it falls: narrower and darker edge-on, bright when
    // it faces the hall.
    const float facing = std::abs(std::cos(p.Phase + p.Spin * age));
    const float along = p.Size * 0.5f, across = p.Size * 0.22f * std::max(facing, 0.15f);
    const float angle = p.Turn + 0.8f * std::sin(p.Phase + 0.35f * p.Spin * age);
    const QPointF u(std::cos(angle) * along, std::sin(angle) * along);
    const QPointF v(-std::sin(angle) * across, std::cos(angle) * across);
    const QPointF corners[] = {at + u + v, at + u - v, at - u - v, at - u + v};
    colour = colour.darker(static_cast<int>(135 - 35 * facing));
    colour.setAlphaF(fade);
    painter.setBrush(colour);
    painter.drawConvexPolygon(corners, 4);
  }
}

void StageCelebration::RenderLayer(const std::vector<QRect>& cleared) {
  shownTiles_.clear();
  if (playing_) MarkTiles(shownAt_, shownTiles_);
  // What the image held is known only if it held the last frame.
  bool whole = !layerCurrent_;
  layerCurrent_ = false;
  if (!ThroughImage()) return;
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (pixels.isEmpty()) return;
  if (layer_.size() != pixels || layer_.devicePixelRatio() != ratio) {
    layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    if (layer_.isNull()) return;  // no memory for it: the repaints draw the pieces themselves
    layer_.setDevicePixelRatio(ratio);
    whole = true;
  }
  const auto render = [&] {
    QPainter painter(&layer_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (whole) {
      painter.fillRect(rect(), Qt::transparent);
    } else {
      for (const QRect& part : cleared) painter.fillRect(part, Qt::transparent);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (playing_) PaintPieces(painter, shownAt_);
  };
  // The raster engine hands a fill of many spans (an antialiased spark has hundreds) to the
  // global thread pool's threads in parts and waits for them, unless it already runs in one
  // of them. Drawn there, a frame costs one hand-off instead of hundreds, which at 4K cost
  // more than the pixels. With every thread of the pool busy the frame is drawn here.
  QSemaphore done;
  const bool handed = QThreadPool::globalInstance()->tryStart([&] {
    try {
      render();
    } catch (...) {
      layer_ = QImage();  // drawn in the repaints instead
    }
    done.release();
  });
  if (handed) {
    done.acquire();
  } else {
    render();
  }
  layerCurrent_ = !layer_.isNull();
}

void StageCelebration::paintEvent(QPaintEvent* event) {
  GuardedLater([&] {
    if (!playing_ || pieces_.empty()) return;
    if (!layerCurrent_) RenderLayer({});
    QPainter painter(this);
    if (!layerCurrent_) {
      PaintPieces(painter, shownAt_);
      return;
    }
    // Part by part, as the picture does: one draw of the whole image through a clip of many
    // parts is handed to the raster engine's threads.
    const qreal ratio = layer_.devicePixelRatio();
    // Only the tiles that pieces cover now: the rest of the repaint is where they were, the
    // image empty there, and blending nothing over the picture cost as much as the pieces.
    const int tile = Tile();
    const int columns = (width() + tile - 1) / tile;
    auto blit = [&](const QRect& part) {
      painter.drawImage(QRectF(part), layer_,
                        QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    };
    for (const QRect& asked : event->region()) {
      const QRect part = asked & rect();
      if (part.isEmpty()) continue;
      for (int row = part.top() / tile; row <= part.bottom() / tile; ++row) {
        const std::size_t first = static_cast<std::size_t>(row) * columns;
        for (int column = part.left() / tile; column <= part.right() / tile;) {
          if (first + column >= shownTiles_.size() || !shownTiles_[first + column]) {
            ++column;
            continue;
          }
          const int from = column;
          while (column <= part.right() / tile && first + column < shownTiles_.size() &&
                 shownTiles_[first + column])
            ++column;
          blit(QRect(from * tile, row * tile, (column - from) * tile, tile) & part);
        }
      }
    }
  });
}

}  // namespace tovrani
