#include "ui/Unit1.h"

#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <QScreen>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

#include "platform/Application.h"
#include "platform/Fonts.h"
#include "platform/PictureLoader.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"

namespace tovrani {
namespace {

constexpr int kNameHeight = 182;
constexpr int kHintWidth = 379;
constexpr int kHintHeight = 31;
constexpr int kRemarkHeight = 81;
constexpr int kPrizeHeight = 100;
const QColor kStageGold(0xFF, 0xD7, 0x00);
const QColor kPrizeShadow(0x30, 0x00, 0x00, 0xC0);
constexpr int kPrizeShadowOffset = 4;
const QColor kStageYellow(0xFF, 0xFF, 0x00);
const QString kBuiltInPicture = QStringLiteral(":/stage.jpg");           // 1024 x 768
const QString kBuiltInWidePicture = QStringLiteral(":/stage-16x9.jpg");  // 1920 x 1080

// Said on the stage when the list has no one to draw, instead of rolling blank.
const QString kEmptyListName = QStringLiteral("名单是空的");
const QString kEmptyListRemark = QStringLiteral("请先在设置窗口导入抽奖名单");
// Said when everyone on the list has won, instead of announcing an earlier winner again.
const QString kAllDrawnName = QStringLiteral("名单已全部抽完");
const QString kAllDrawnRemark = QStringLiteral("按 Esc 返回设置窗口");

// A name at 173 px shows a few hundred characters at most, even across an 8K screen. Of a
// longer line (a whole file without line breaks is one name) only its first characters are
// decoded, laid out and rendered; the label still centres them, at its smallest size, and cuts
// them at both sides.
constexpr qsizetype kMostShownCharacters = 1024;

// A name wider than the screen is drawn smaller to stand whole, with this share of the
// screen's width free at either side; but not below this share of its designed size, which
// still reads from the back of a hall (a 173-pixel name becomes 70 pixels at the least).
constexpr qreal kFitMargin = 0.04;
constexpr qreal kReadableShare = 0.4;

// Under some X servers a held key arrives as press/release pairs about 30 ms apart, without
// the auto-repeat flag; no hand releases a key and presses it again this quickly.
constexpr qint64 kRepeatWithinMs = 100;
// A stop sooner than this after the start would mark a winner whom the audience never saw
// roll (a bounce of the start press, or a press held too long).
constexpr qint64 kShortestRollMs = 300;

// The mouse pointer, shown when the mouse moves, goes again once it rested this long.
constexpr int kPointerRestMs = 2000;

// The keys that start and stop the roll.
bool IsDrawKey(int key) {
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

qint64 SteadyMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

QString StageText(std::string_view bytes, TextEncoding encoding) {
  return ShowTextStart(bytes, encoding, kMostShownCharacters);
}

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

// ---------------------------------------------------------------------------------------
// StagePicture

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

// ---------------------------------------------------------------------------------------
// StageLabel

StageLabel::StageLabel(QWidget* parent, const QFont& font, QColor color, TooWide tooWide)
    : QWidget(parent), font_(font), color_(color), tooWide_(tooWide) {
  // Glyphs grow with the square of their size; the name's 173 pixels get the whole budget.
  const qreal share = std::min(1.0, std::pow(font_.pixelSize() / 173.0, 2));
  glyphs_.setMaxCost(static_cast<qsizetype>(kGlyphCacheBytes * share));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  shownPixelSize_ = font_.pixelSize();
}

void StageLabel::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // A hidden label (the remark while rolling) is laid out only when it is shown.
  if (!isVisible()) {
    layoutPending_ = true;
    return;
  }
  // Only where the old text and the new one have ink: on a wide screen most of the label is
  // empty, and repainting all of it would cost more than the rest of the tick.
  const QRect before = InkedArea();
  Relayout();
  update(before | InkedArea());
}

QRect StageLabel::InkedArea() const {
  if (inked_.isEmpty()) return {};
  return QRectF(QPointF(inked_.topLeft()) / layoutRatio_, QSizeF(inked_.size()) / layoutRatio_)
      .toAlignedRect();
}

void StageLabel::Prepare(const QString& text) {
  ForEachGlyph(text, [](const Glyph&, QPoint) {});
}

void StageLabel::showEvent(QShowEvent*) {
  GuardedLater([&] {
    if (!layoutPending_) return;
    layoutPending_ = false;
    Relayout();
  });
}

void StageLabel::resizeEvent(QResizeEvent*) {
  GuardedLater([&] {
    // The baseline is fixed per font, from the ink of tall Chinese characters and deep
    // Latin descenders, so names do not jump up and down while rolling, and both fit.
    const QRawFont raw = QRawFont::fromFont(font_);
    qreal top = 0, bottom = 0;
    // Accents above capitals (Å) reach higher than the Chinese characters; they are left
    // out, so that the descenders of g, j, p and y are what must fit below.
    for (const QString& sample : {QStringLiteral("国龍體鬱"), QStringLiteral("AgjpyQ")}) {
      QTextLayout layout(sample, font_);
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont f = run.rawFont();
        for (quint32 g : run.glyphIndexes()) {
          const QRectF box = f.boundingRect(g);
          top = std::min(top, box.top());
          bottom = std::max(bottom, box.bottom());
        }
      }
    }
    if (!raw.isValid() || bottom - top <= 0) {
      baseline_ = height() / 2;
    } else {
      baseline_ = static_cast<int>(std::lround((height() - (bottom - top)) / 2 - top));
    }
    Relayout();
  });
}

StageLabel::Glyph StageLabel::GlyphOf(const QRawFont& font, quint32 index) {
  // Glyphs are found by number: a key made of text on every glyph of every tick would cost
  // more than finding the glyph.
  const QString fontKey =
      font.familyName() + u'/' + font.styleName() + u'/' + QString::number(font.pixelSize());
  auto number = fontNumbers_.constFind(fontKey);
  if (number == fontNumbers_.cend()) number = fontNumbers_.insert(fontKey, fontNumbers_.size());
  const quint64 key = quint64(*number) << 32 | index;
  if (const Glyph* cached = glyphs_.object(key)) return *cached;

  const QRectF box = font.boundingRect(index);
  Glyph glyph;
  glyph.Offset = QPoint(static_cast<int>(std::floor(box.left())) - 2,
                        static_cast<int>(std::floor(box.top())) - 2);
  const QSize size(static_cast<int>(std::ceil(box.right())) - glyph.Offset.x() + 3,
                   static_cast<int>(std::ceil(box.bottom())) - glyph.Offset.y() + 3);
  // Qt's raster engine draws big glyphs fastest into 32-bit pixels; only their coverage is
  // kept, a quarter of the bytes (5,000 names of the commonest characters took 426 MB as
  // full colour).
  QImage ink(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  ink.fill(Qt::transparent);
  {
    QPainter painter(&ink);
    painter.setPen(Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes({index});
    run.setPositions({QPointF(-glyph.Offset.x(), -glyph.Offset.y())});
    painter.drawGlyphRun(QPointF(0, 0), run);
  }
  glyph.Mask = ink.convertToFormat(QImage::Format_Alpha8);
  glyphs_.insert(key, new Glyph(glyph), glyph.Mask.sizeInBytes());
  return glyph;
}

void StageLabel::Relayout() {
  layoutPending_ = false;
  layoutRatio_ = devicePixelRatioF();
  placed_.clear();
  shownPixelSize_ = ForEachGlyph(text_, [&](const Glyph& glyph, QPoint pen) {
    placed_.push_back({glyph.Mask, pen + glyph.Offset});
  });
  Compose();
  placed_.clear();  // the masks may go from the cache; the composed line holds their ink
}

namespace {

// Premultiplied `colour` at `coverage` (0..255) over the premultiplied pixel `under`.
inline QRgb Over(QRgb colour, uint coverage, QRgb under) {
  if (coverage == 255) return colour;
  const uint keep = 255 - coverage;
  auto channel = [&](int shift) {
    const uint c = (colour >> shift & 0xFF) * coverage + (under >> shift & 0xFF) * keep;
    return ((c + 128 + ((c + 128) >> 8)) >> 8) << shift;  // c / 255, rounded
  };
  return channel(24) | channel(16) | channel(8) | channel(0);
}

}  // namespace

void StageLabel::Compose() {
  const QRect device(QPoint(0, 0), size() * layoutRatio_);
  inked_ = QRect();
  for (const PlacedGlyph& g : placed_) inked_ |= QRect(g.At, g.Mask.size());
  inked_ &= device;
  if (inked_.isEmpty()) return;
  if (composed_.width() < inked_.width() || composed_.height() < inked_.height()) {
    composed_ =
        QImage(inked_.size().expandedTo(composed_.size()), QImage::Format_ARGB32_Premultiplied);
  }
  for (int y = 0; y < inked_.height(); ++y)
    std::fill_n(reinterpret_cast<QRgb*>(composed_.scanLine(y)), inked_.width(), 0);
  const QRgb tint = qPremultiply(color_.rgba());
  for (const PlacedGlyph& g : placed_) {
    const QRect part = QRect(g.At, g.Mask.size()) & inked_;
    for (int y = part.top(); y <= part.bottom(); ++y) {
      const uchar* coverage = g.Mask.constScanLine(y - g.At.y()) + (part.left() - g.At.x());
      QRgb* line = reinterpret_cast<QRgb*>(composed_.scanLine(y - inked_.top())) +
                   (part.left() - inked_.left());
      for (int x = 0; x < part.width(); ++x)
        if (coverage[x] != 0) line[x] = Over(tint, coverage[x], line[x]);
    }
  }
}

template <typename OnGlyph>
int StageLabel::ForEachGlyph(const QString& text, OnGlyph&& onGlyph) {
  if (text.isEmpty()) return font_.pixelSize();
  // Centred over the part of the label that lies on the window (the key hint reaches past
  // the right edge); a line wider than that starts left of it and is cut at both sides.
  QRect visible = rect();
  if (parentWidget()) visible &= parentWidget()->rect().translated(-pos());
  if (visible.isEmpty()) visible = rect();

  QFont font = font_;
  QTextLayout layout;
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  QTextLine line;
  auto layOut = [&] {
    layout.setText(text);
    layout.setFont(font);
    layout.beginLayout();
    line = layout.createLine();
    if (line.isValid()) {
      line.setLineWidth(1e6);
      line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    return line.isValid();
  };
  if (!layOut()) return font.pixelSize();
  if (tooWide_ == TooWide::Shrink) {
    const int designed = font_.pixelSize();
    int fitted = FittedPixelSize(designed, line.naturalTextWidth(), visible.width());
    // Glyphs do not narrow exactly in step with the size (a face's hinting, another
    // system's rasteriser): a size that still comes out too wide steps down again.
    const qreal room = visible.width() * (1 - 2 * kFitMargin);
    const int readable = std::min(designed, static_cast<int>(std::ceil(designed * kReadableShare)));
    for (int step = 0; fitted != font.pixelSize() && step < 8; ++step) {
      font.setPixelSize(fitted);
      layout.clearLayout();
      if (!layOut()) return font.pixelSize();
      const qreal width = line.naturalTextWidth();
      if (width <= room || fitted <= readable) break;
      fitted = std::max(readable,
                        std::min(fitted - 1, static_cast<int>(std::floor(fitted * room / width))));
    }
  }

  // Positions are kept in device pixels, so that at a scale factor of 1.5 or 2 the glyphs,
  // rendered at that many times the size, land whole on the screen's own pixels.
  const qreal ratio = devicePixelRatioF();
  const qreal left = visible.left() + (visible.width() - line.naturalTextWidth()) / 2;
  const qreal ascent = line.ascent();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    QRawFont raw = run.rawFont();
    if (ratio != 1) raw.setPixelSize(raw.pixelSize() * ratio);
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < indexes.size(); ++i) {
      const QPoint pen(
          static_cast<int>(std::lround((left + positions[i].x()) * ratio)),
          static_cast<int>(std::lround((baseline_ + positions[i].y() - ascent) * ratio)));
      onGlyph(GlyphOf(raw, indexes[i]), pen);
    }
  }
  return font.pixelSize();
}

void StageLabel::paintEvent(QPaintEvent*) {
  GuardedLater([&] {
    // Moved to a screen of another scale factor: render for its pixels.
    if (layoutRatio_ != devicePixelRatioF()) Relayout();
    if (inked_.isEmpty()) return;
    QPainter painter(this);
    const QRectF source(QPointF(0, 0), inked_.size());
    painter.drawImage(
        QRectF(QPointF(inked_.topLeft()) / layoutRatio_, source.size() / layoutRatio_), composed_,
        source);
  });
}

// ---------------------------------------------------------------------------------------
// StageCelebration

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
constexpr int kTile = 16;               // the layer is repainted in tiles of this many pixels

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
}

void StageCelebration::Stop() {
  if (!playing_) return;
  std::vector<bool> tiles;
  MarkTiles(shownAt_, tiles);
  playing_ = false;
  pieces_.clear();
  UpdateTiles(tiles);  // where the last pieces were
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
  shownAt_ = std::max(t, 0.0f);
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

void StageCelebration::MarkTiles(float t, std::vector<bool>& tiles) const {
  const int columns = (width() + kTile - 1) / kTile, rows = (height() + kTile - 1) / kTile;
  tiles.resize(static_cast<std::size_t>(columns) * rows);
  for (const Piece& p : pieces_) {
    const QRect extent = ExtentOf(p, t);
    if (extent.isEmpty()) continue;
    for (int row = extent.top() / kTile; row <= extent.bottom() / kTile; ++row)
      for (int column = extent.left() / kTile; column <= extent.right() / kTile; ++column)
        tiles[static_cast<std::size_t>(row) * columns + column] = true;
  }
}

void StageCelebration::UpdateTiles(const std::vector<bool>& tiles) {
  // Runs of tiles along each row, which is how QRegion keeps its rectangles anyway.
  const int columns = (width() + kTile - 1) / kTile;
  if (columns == 0) return;
  std::vector<QRect> runs;
  for (std::size_t row = 0; row * columns < tiles.size(); ++row) {
    for (int column = 0; column < columns;) {
      if (!tiles[row * columns + column]) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < columns && tiles[row * columns + column]) ++column;
      runs.emplace_back(first * kTile, static_cast<int>(row) * kTile, (column - first) * kTile,
                        kTile);
    }
  }
  if (runs.empty()) return;
  QRegion region;
  region.setRects(runs.data(), static_cast<int>(runs.size()));
  update(region & rect());
}

void StageCelebration::paintEvent(QPaintEvent*) {
  GuardedLater([&] {
    if (!playing_ || pieces_.empty()) return;
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    const float t = shownAt_;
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
  });
}

// ---------------------------------------------------------------------------------------
// TForm1

TForm1::TForm1(EntryPool& pool, DrawEngine& engine)
    : pool_(pool), engine_(engine), clock_(SteadyMilliseconds) {
  CreateControls();
  ConnectHandlers();
}

void TForm1::SetClockForTests(std::function<qint64()> milliseconds) {
  clock_ = milliseconds ? std::move(milliseconds) : SteadyMilliseconds;
}

void TForm1::CreateControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  // In front of every other window while it is up, set before it is first shown, so that
  // showing it never has to make its window again.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setMouseTracking(true);
  setAttribute(Qt::WA_DeleteOnClose, false);

  Image1 = new StagePicture(this);
  Image1->setMouseTracking(true);  // its moves go on to the stage, which shows the pointer
  Celebration = new StageCelebration(this);
  Label1 = new StageLabel(this, FontOf(QStringLiteral("华文行楷"), 173), kStageYellow);
  Label2 = new StageLabel(this, FontOf(QStringLiteral("微软雅黑"), 21, true), kStageYellow,
                          StageLabel::TooWide::Cut);
  Label2->SetText(QStringLiteral("空格开始/结束    ESC关闭软件"));
  Label3 = new StageLabel(this, FontOf(QStringLiteral("黑体"), 64, true), kStageYellow);
  Label3->hide();
  prizeShadow_ = new StageLabel(this, FontOf(QStringLiteral("华文行楷"), 80), kPrizeShadow);
  prizeShadow_->hide();
  Label4 = new StageLabel(this, FontOf(QStringLiteral("华文行楷"), 80), kStageGold);
  Label4->hide();

  BitBtn2 = new QPushButton(QStringLiteral("抽奖"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(48, 608, 1, 1);
  BitBtn2->setFocusPolicy(Qt::StrongFocus);
  BitBtn2->setFlat(true);
  BitBtn2->setAutoDefault(false);
  BitBtn2->installEventFilter(this);
  setFocusProxy(BitBtn2);

  Timer1 = new QTimer(this);
  Timer1->setInterval(50);
  Timer1->setTimerType(Qt::PreciseTimer);

  CelebrationTimer = new QTimer(this);
  CelebrationTimer->setInterval(50);  // 20 frames a second: smooth enough for falling foil
  CelebrationTimer->setTimerType(Qt::PreciseTimer);

  PointerTimer = new QTimer(this);
  PointerTimer->setInterval(kPointerRestMs);
  PointerTimer->setSingleShot(true);

  warmUp_ = new QTimer(this);
  warmUp_->setInterval(0);
}

void TForm1::ConnectHandlers() {
  ConnectGuarded(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  ConnectGuarded(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
  ConnectGuarded(CelebrationTimer, &QTimer::timeout, this, &TForm1::CelebrationTimerTimer);
  ConnectGuarded(PointerTimer, &QTimer::timeout, this, &TForm1::PointerTimerTimer);
  ConnectGuarded(warmUp_, &QTimer::timeout, this, &TForm1::WarmUpGlyphs);
}

void TForm1::ShowStage(const QWidget* over) {
  QScreen* screen = over ? over->screen() : nullptr;
  if (screen) {
    if (!windowHandle()) create();
    windowHandle()->setScreen(screen);
    setGeometry(screen->geometry());
  }
  showFullScreen();
  raise();
  activateWindow();
  BitBtn2->setFocus();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  GuardedLater([&] { FormShow(); });
}

void TForm1::FormShow() {
  const QSize screen = ScreenSize(this);
  const StageLayout layout = LayoutForScreen(screen);
  resize(screen);
  Image1->setGeometry(QRect(QPoint(0, 0), screen));
  Celebration->setGeometry(QRect(QPoint(0, 0), screen));
  Label1->setGeometry(layout.Name);
  Label2->setGeometry(layout.Hint);
  Label3->setGeometry(layout.Remark);
  Label4->setGeometry(layout.Prize);
  prizeShadow_->setGeometry(layout.Prize.translated(kPrizeShadowOffset, kPrizeShadowOffset));
  // The built-in picture is decoded only when the stage is first needed, and again only
  // for a screen of another shape; the organiser's own picture stays.
  const QString builtIn = BuiltInPictureFor(screen);
  if (!Image1->HasPicture() || (!Image1->BuiltIn().isEmpty() && Image1->BuiltIn() != builtIn))
    Image1->SetBuiltInPicture(builtIn, screen);
  Image1->PrepareScaled();
  // A notice was about the list of that moment; a new showing may follow a new list. An
  // earlier winner stays on the screen until the first Space, as the audience last saw it.
  if (noticeShown_) {
    Label3->hide();
    Label1->SetText(QString());
    Label3->SetText(QString());
    noticeShown_ = false;
  }
  // No pointer over the stage until someone moves the mouse.
  setCursor(Qt::BlankCursor);
  PointerTimer->stop();
  pointer_ = QCursor::pos();
  BitBtn2->setFocus();
  // Each showing follows a new build of the pool: warm its glyphs from the start.
  warmedEntries_ = 0;
  warmUp_->start();
}

void TForm1::WarmUpGlyphs() {
  // A few milliseconds at a time, so the event loop, and the roll, never wait on it. A
  // huge list is warmed only in part, and never beyond seven eighths of a label's glyph
  // cache, which keeps room for the roll; the rarer characters render when they first show.
  constexpr std::size_t kMostEntries = 20000;
  auto full = [&](const StageLabel* label) {
    return label->GlyphBytes() >= label->GlyphBytesKept() / 8 * 7;
  };
  const std::size_t entries = std::min(pool_.Entries.size(), kMostEntries);
  auto done = [&] { return warmedEntries_ >= entries || full(Label1) || full(Label3); };
  QElapsedTimer slice;
  slice.start();
  while (!done() && slice.elapsed() < 4) {
    const Entry& entry = pool_.Entries[warmedEntries_++];
    Label1->Prepare(StageText(entry.Name, pool_.Encoding));
    Label3->Prepare(StageText(entry.Remark, pool_.Encoding));
  }
  if (done()) warmUp_->stop();
}

void TForm1::Timer1Timer() {
  const Entry* entry = engine_.Tick();
  if (!entry) return;
  Label1->SetText(StageText(entry->Name, pool_.Encoding));
  Label3->SetText(StageText(entry->Remark, pool_.Encoding));
}

void TForm1::BitBtn2Click() {
  const bool wasRunning = engine_.Running();
  EndCelebration();
  if (engine_.ToggleDraw()) {
    if (!wasRunning) rollStarted_ = clock_();
    noticeShown_ = false;
    Timer1->start();
    Label3->hide();
  } else if (wasRunning) {
    Timer1->stop();
    // The winner is written down before anything else happens on the stage.
    if (OnWinner) OnWinner(pool_.Entries.at(static_cast<std::size_t>(engine_.Position())));
    Label3->show();
    Celebration->Start(clock_());
    CelebrationTimer->start();
  } else if (pool_.Entries.empty()) {
    ShowNotice(kEmptyListName, kEmptyListRemark);
  } else {
    ShowNotice(kAllDrawnName, kAllDrawnRemark);
  }
}

void TForm1::ShowNotice(const QString& name, const QString& remark) {
  Label1->SetText(name);
  Label3->SetText(remark);
  Label3->show();
  noticeShown_ = true;
}

void TForm1::BitBtn2KeyDown(int key) {
  if (key != Qt::Key_Escape) return;
  EndRoll();
  close();
}

void TForm1::EndRoll() {
  engine_.Abort();
  Timer1->stop();
  EndCelebration();
}

void TForm1::EndCelebration() {
  CelebrationTimer->stop();
  Celebration->Stop();
}

void TForm1::CelebrationTimerTimer() {
  Celebration->Advance(clock_());
  if (!Celebration->Playing()) CelebrationTimer->stop();
}

void TForm1::mouseMoveEvent(QMouseEvent* event) {
  // Qt also reports a move when a window appears under a resting pointer; only a pointer
  // that went somewhere else is shown.
  const QPoint at = event->globalPosition().toPoint();
  Guarded([&] {
    if (at == pointer_) return;
    pointer_ = at;
    setCursor(Qt::ArrowCursor);
    PointerTimer->start();
  });
}

void TForm1::PointerTimerTimer() { setCursor(Qt::BlankCursor); }

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Back from a window of another program that took the keyboard: Space draws again.
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    Guarded([&] { BitBtn2->setFocus(Qt::ActiveWindowFocusReason); });
}

bool TForm1::IsOwnPress(const QKeyEvent& press) const {
  if (press.isAutoRepeat()) return false;
  const qint64 now = clock_();
  const auto released = lastRelease_.constFind(press.key());
  if (released != lastRelease_.cend() && now - *released < kRepeatWithinMs) return false;
  return !engine_.Running() || now - rollStarted_ >= kShortestRollMs;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched != BitBtn2) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyRelease) {
    // Every release counts, a repeated one too, so that a chain of repeats stays a chain.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (IsDrawKey(key)) Guarded([&] { lastRelease_.insert(key, clock_()); });
    return false;  // the button clicks on Space's release
  }
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* press = static_cast<QKeyEvent*>(event);
  const int key = press->key();
  Guarded([&] { BitBtn2KeyDown(key); });
  if (key == Qt::Key_Escape) return true;
  if (!IsDrawKey(key)) return false;
  bool own = false;
  Guarded([&] { own = IsOwnPress(*press); });
  // A press kept from the button never sets it down, so its release clicks nothing either.
  if (!own) return true;
  if (key == Qt::Key_Space) return false;  // the button goes down, and clicks on the release
  // Enter presses the focused button, as Space does.
  BitBtn2->click();
  return true;
}

void TForm1::closeEvent(QCloseEvent* event) {
  // However the stage is closed, a hidden stage never keeps rolling.
  Guarded([&] {
    EndRoll();
    warmUp_->stop();
    PointerTimer->stop();
  });
  event->accept();
  Guarded([&] {
    if (OnClosed) OnClosed();
  });
}

void TForm1::SetPrize(const QString& prize) {
  for (StageLabel* label : {prizeShadow_, Label4}) {
    label->SetText(prize);
    label->setVisible(!prize.isEmpty());
  }
}

}  // namespace tovrani
